import { t } from '../../../shell/messages';
import { Modal } from '../../../shell/widgets';
import { KnowledgeMarkdown } from '../KnowledgeMarkdown';
import { localTime } from '../local-time';
import type { HistoryState } from '../use-library-dialogs';

export interface HistoryDialogProps {
  state: HistoryState;
  close: () => void;
  returnFocus: HTMLElement | null;
}

export function HistoryDialog({ state, close, returnFocus }: HistoryDialogProps) {
  return (
    <Modal title={t('历史版本')} subtitle={state.name} className="knowledge-editor" close={close} returnFocus={returnFocus}>
      <div className="knowledge-history">
        {state.revisions.length === 0 ? (
          <p className="muted">{t('尚无记录')}</p>
        ) : (
          state.revisions.map((revision, index) => (
            <details key={`${revision.revision}-${index}`} className="knowledge-section" open={index === 0}>
              <summary>
                {localTime(revision.updatedAt)} · {revision.revision.slice(0, 10)}
                {revision.withdrawnAt ? ` · ${t('已撤回')}` : ''}
              </summary>
              {revision.origin && <small className="knowledge-origin">{revision.origin}</small>}
              <KnowledgeMarkdown text={revision.body} />
            </details>
          ))
        )}
      </div>
    </Modal>
  );
}
