import './early-start';
import './shell/styles/index.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { startLanguage } from './shell/language';
import { App } from './app/App';
import { startTheme } from './shell/theme';
import { UpdateProvider } from './update/UpdateProvider';

// Both start-ups catch their own failures, so the page always renders: in the boot script's theme
// and in Chinese at worst, and never with a first frame in the wrong language.
async function boot(): Promise<void> {
  await Promise.all([startTheme(), startLanguage()]);
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <UpdateProvider>
        <App />
      </UpdateProvider>
    </StrictMode>,
  );
}

void boot();
