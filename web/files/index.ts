// The task-file views and stores that the application root hands to the workspace's slots.
export { AttachmentPicker } from './attachments/AttachmentPicker';
export { FilePreviewButton } from './file-preview/FilePreviewButton';
export { localFileActivity } from './local-file-activity';
export { diffQuoteText, GitChangesSection, ProjectChangesDialog, ProjectFilesBrowser } from './project-changes';
export { TaskFileLinks, TaskFileRecovery } from './task-file-links';
export { resetTaskFileTransfers, useRequestedTransfers, useTaskFileTransfers } from './task-file-transfers';
