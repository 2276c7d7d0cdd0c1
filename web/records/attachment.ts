// Attachment and file descriptors belong to the task-file views; the conversation records only
// carry them through.

export interface AttachmentDescriptor {
  id: string;
  name?: string;
  bytes?: number;
  mime?: string;
  [field: string]: unknown;
}
