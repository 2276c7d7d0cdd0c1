// Where each task's files stand: the page's store and the hooks the views watch it through.
import { taskFileTransfers } from './page-transfers';
import { createTransferHooks } from './use-transfers';

export {
  describeFetchFailure,
  isDefinitiveFetchFailure,
  refreshTaskFileRoute,
  requestTaskFileFetch,
  resetTaskFileTransfers,
  taskFileRoutePath,
  taskFileTransfers,
} from './page-transfers';
export { createTransferStore, type TransferStore } from './transfer-store';
export { transferRouteKey } from '../../records/task-files';

export const { useTaskFileTransfers, useRequestedTransfers, useTaskFileRoute } = createTransferHooks(taskFileTransfers);
