// The stored sidebar widths of this user: read once at mount, written for each change through the
// ordered saver. A read that answers after the user already resized is ignored.
import { useCallback, useEffect, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { DEFAULT_SIDEBAR_WIDTHS, type SidebarWidths, parseSidebarWidths } from './sidebar-layout';
import { type WidthSaver, createWidthSaver } from './width-saver';

export const SIDEBAR_WIDTHS_PATH = '/ui/sidebar-widths';
export const WIDTH_SAVE_TIMEOUT_MS = 5_000;

export interface SidebarWidthState {
  widths: SidebarWidths;
  saveFailed: boolean;
  /** Shows widths without saving them (during a drag). */
  show: (widths: SidebarWidths) => void;
  save: (widths: SidebarWidths) => void;
  /** Saves the widths on screen again. */
  retry: () => void;
  /** The user changed a width; a late read no longer applies. */
  touch: () => void;
}

export function useSidebarWidths(): SidebarWidthState {
  const [widths, setWidths] = useState<SidebarWidths>(DEFAULT_SIDEBAR_WIDTHS);
  const [saveFailed, setSaveFailed] = useState(false);
  const touched = useRef(false);
  const saver = useRef<WidthSaver | null>(null);
  const current = useRef(widths);
  current.current = widths;

  useEffect(() => {
    const created = createWidthSaver(
      (next) => apiRequest(SIDEBAR_WIDTHS_PATH, next, { timeoutMilliseconds: WIDTH_SAVE_TIMEOUT_MS }),
      setSaveFailed,
    );
    saver.current = created;
    let mounted = true;
    apiRequest(SIDEBAR_WIDTHS_PATH)
      .then((reply) => {
        const stored = parseSidebarWidths(reply);
        if (mounted && !touched.current && stored) setWidths(stored);
      })
      .catch(() => undefined);
    return () => {
      mounted = false;
      created.dispose();
      if (saver.current === created) saver.current = null;
    };
  }, []);

  const touch = useCallback(() => {
    touched.current = true;
  }, []);
  const show = useCallback((next: SidebarWidths) => setWidths(next), []);
  const save = useCallback((next: SidebarWidths) => {
    touched.current = true;
    setWidths(next);
    setSaveFailed(false);
    void saver.current?.save(next);
  }, []);
  const retry = useCallback(() => save(current.current), [save]);
  return { widths, saveFailed, show, save, retry, touch };
}
