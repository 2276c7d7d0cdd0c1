import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { productName } from './shell/identity';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <main>{productName}</main>
  </StrictMode>,
);
