// The rail's popovers: this device's model activity, and the knowledge and file operations behind
// their entries' badges. None is open on the first screen; they load with the first one opened.
import { t } from '../../shell/messages';
import type { ModelActivityState } from '../model-activity';
import { ActivityPopover } from './ActivityPopover';
import { ModelActivityDetails } from './ModelActivityDetails';
import type { ActivityOperation, NodeActivitySnapshot } from './node-activity-records';
import { OperationList } from './OperationBadge';

export type ActivityPopoverKind = 'models' | 'knowledge' | 'files';

export interface ActivityPopoversProps {
  kind: ActivityPopoverKind;
  anchor: HTMLElement;
  /** `returnFocus`: focus goes back to the anchor. */
  close: (returnFocus: boolean) => void;
  snapshot: NodeActivitySnapshot | null;
  modelState: ModelActivityState;
  knowledgeItems: readonly ActivityOperation[];
  dismissKnowledge: (id: string) => void;
  /** The last dismissal of a knowledge operation failed. */
  knowledgeDismissFailed: boolean;
  fileItems: readonly ActivityOperation[];
  dismissFile: (id: string) => void;
}

/** The open popover of `kind`. */
export function ActivityPopovers(props: ActivityPopoversProps) {
  const { anchor, close } = props;
  if (props.kind === 'models') {
    return (
      <ActivityPopover anchor={anchor} title={t('此Node的模型活动')} close={close}>
        <ModelActivityDetails snapshot={props.snapshot} state={props.modelState} />
      </ActivityPopover>
    );
  }
  if (props.kind === 'knowledge') {
    return (
      <ActivityPopover anchor={anchor} title={t('知识活动')} close={close}>
        <OperationList items={props.knowledgeItems} dismiss={props.dismissKnowledge} />
        {props.knowledgeDismissFailed && (
          <p role="alert" className="operation-error">
            {t('提示未清除，请重试。')}
          </p>
        )}
        <p className="activity-footnote">{t('显示实际知识操作，不代表设备间完整同步。')}</p>
      </ActivityPopover>
    );
  }
  return (
    <ActivityPopover anchor={anchor} title={t('文件活动')} close={close}>
      <OperationList items={props.fileItems} dismiss={props.dismissFile} />
    </ActivityPopover>
  );
}
