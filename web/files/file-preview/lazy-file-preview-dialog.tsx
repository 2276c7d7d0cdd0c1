// The preview dialog with its readers and sanitiser loads with the first preview (or the page's idle
// prefetch); every opener of a preview draws this one.
import { lazyView } from '../../shell/lazy-view';

export const FilePreviewDialog = lazyView(() => import('./FilePreviewDialog').then((module) => module.FilePreviewDialog), 'none');
