// A reader with its worker for the life of the component, created in an effect (a StrictMode
// remount closes the first one and starts another); null where no worker can run.
import { type RefObject, useEffect, useRef } from 'react';

import { type SnapshotReader, createSnapshotReader } from './snapshot-reader';

export function useSnapshotReader(): RefObject<SnapshotReader | null> {
  const reader = useRef<SnapshotReader | null>(null);
  useEffect(() => {
    const started = createSnapshotReader();
    reader.current = started;
    return () => {
      started?.close();
      if (reader.current === started) reader.current = null;
    };
  }, []);
  return reader;
}
