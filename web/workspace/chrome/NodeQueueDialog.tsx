// The workspace's "queue" dialog: the same queue rail as the inspector, for pages that link to it.
import { t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import { useWorkspaceMounts } from '../mounts/mounts';
import { NodeQueueRail, type NodeQueueRailProps } from '../requests/NodeQueueRail';

export function NodeQueueDialog({ close, rail }: { close: () => void; rail: NodeQueueRailProps }) {
  const Rail = useWorkspaceMounts().NodeQueueRail ?? NodeQueueRail;
  return (
    <Modal title={t('本机执行队列')} subtitle={t('调整尚未开始的工作；已保留的执行槽保持原任务归属。')} close={close}>
      <Rail {...rail} />
    </Modal>
  );
}
