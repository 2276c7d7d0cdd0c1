// The transparent file input laid over the conversation area while files from a file manager are
// dragged over it: this WebKit hands such files only to a file input. It stays in the page between
// drags (out of reach and out of sight) so that files arriving after the drop still find it.
import type { RefObject } from 'react';
import { createPortal } from 'react-dom';

import type { CatcherArea } from './use-composer-drop';

interface DropCatcherProps {
  catcher: { ref: RefObject<HTMLInputElement | null>; area: CatcherArea | null; onFiles: (files: File[]) => void; onSetAside: () => void };
}

export function DropCatcher({ catcher: { ref, area, onFiles, onSetAside } }: DropCatcherProps) {
  return createPortal(
    <input
      ref={ref}
      type="file"
      multiple
      className={`composer-drop-catcher${area ? ' is-active' : ''}`}
      style={area ? { left: area.left, top: area.top, width: area.width, height: area.height } : undefined}
      tabIndex={-1}
      aria-hidden
      onPointerMove={onSetAside}
      onPointerDown={(event) => {
        // Never the file chooser: a press here means the drag is long over.
        event.preventDefault();
        onSetAside();
      }}
      onClick={(event) => event.preventDefault()}
      onChange={(event) => {
        const files = Array.from(event.target.files ?? []);
        event.target.value = '';
        onFiles(files);
      }}
    />,
    document.body,
  );
}
