// Imported first by the page's entry. Modules run in import order, so the desktop's sign-in and
// first snapshot start before the application's own modules are evaluated.
import { startEarlySnapshot } from './shell/early-snapshot';

startEarlySnapshot();
