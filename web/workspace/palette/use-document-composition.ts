// Whether an input-method composition runs anywhere in the document; the window losing the focus
// ends it, since the composition's end event may never come then.
import { type RefObject, useEffect, useRef } from 'react';

export function useDocumentComposition(): RefObject<boolean> {
  const composing = useRef(false);
  useEffect(() => {
    const start = () => {
      composing.current = true;
    };
    const end = () => {
      composing.current = false;
    };
    document.addEventListener('compositionstart', start, true);
    document.addEventListener('compositionend', end, true);
    window.addEventListener('blur', end);
    return () => {
      document.removeEventListener('compositionstart', start, true);
      document.removeEventListener('compositionend', end, true);
      window.removeEventListener('blur', end);
    };
  }, []);
  return composing;
}
