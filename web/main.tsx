import './early-start';
import './shell/styles/index.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { startLanguage } from './shell/language';
import { PageRoot } from './app/PageRoot';
import { startPageStyle } from './shell/page-style';
import { startTheme } from './shell/theme';

// Both start-ups catch their own failures, so the page always renders: in the boot script's theme
// and in Chinese at worst, and never with a first frame in the wrong language.
async function boot(): Promise<void> {
  startPageStyle();
  await Promise.all([startTheme(), startLanguage()]);
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <PageRoot />
    </StrictMode>,
  );
}

void boot();
