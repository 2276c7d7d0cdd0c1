import type { KnowledgeDocument } from '../../../records/knowledge';
import { FileName } from '../../../shell/file-name';
import { t } from '../../../shell/messages';
import { Modal } from '../../../shell/widgets';
import { KnowledgeMarkdown } from '../KnowledgeMarkdown';

export interface ReaderDialogProps {
  document: KnowledgeDocument;
  close: () => void;
  returnFocus: HTMLElement | null;
}

export function ReaderDialog({ document, close, returnFocus }: ReaderDialogProps) {
  const { entry, files } = document;
  const skill = entry.kind === 'skill';
  return (
    <Modal
      title={entry.name}
      subtitle={`${entry.category} · ${entry.revision.slice(0, 12)}`}
      className="knowledge-editor"
      close={close}
      returnFocus={returnFocus}
    >
      <div className="knowledge-reader">
        {skill && <p className="muted">{t('仅查看 Skill 文本与附带文件清单，不执行其中任何脚本。')}</p>}
        {document.truncated ? (
          <p role="status">{t('正文过长，请通过任务按需加载文件。')}</p>
        ) : (
          <KnowledgeMarkdown text={document.body} />
        )}
        <details className="knowledge-section" open={skill}>
          <summary>
            {t('附带文件')} · {files.length}
          </summary>
          <ul className="knowledge-file-list">
            {files.map((file) => (
              <li key={file.path}>
                <code>
                  <FileName name={file.path} />
                </code>{' '}
                · {file.bytes} B
              </li>
            ))}
          </ul>
        </details>
      </div>
    </Modal>
  );
}
