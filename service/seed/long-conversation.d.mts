// What the page's tests use of the long conversation: the reply the benchmark streams.
export declare const LONG_CONVERSATION_TASK_ID: string;
export declare function longReplyText(bytes?: number): string;
