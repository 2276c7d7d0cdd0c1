// The table-rows thread: parses the chunks of long tables for the page (table-rows-client.ts).
import { createTableRowsQueue, type TableRowsAnswer, type TableRowsRequest } from './table-rows';

const take = createTableRowsQueue((answer: TableRowsAnswer) => self.postMessage(answer));

self.onmessage = (event: MessageEvent<TableRowsRequest>) => take(event.data);
