export { GitChangesSection } from './GitChangesSection';
export { ProjectChangesDialog } from './ProjectChangesDialog';
export { ProjectFilesBrowser } from './ProjectFilesBrowser';
export { diffQuoteText } from './change-rules';
