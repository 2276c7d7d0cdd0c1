// WebKitGTK draws a `title` as a tooltip window of its own just below the pointer, and that window
// takes the press meant for whatever lies under it: the next button of a column, or the first
// entries of a menu that opens there. From a press on a control until the pointer leaves it, the
// control has no title, so no tooltip can come up there in the meantime.
import { useState } from 'react';

export interface TitleOffWhilePressed {
  title: string | undefined;
  onPointerDown: () => void;
  onPointerLeave: () => void;
}

export function useTitleOffWhilePressed(title: string | undefined): TitleOffWhilePressed {
  const [pressed, setPressed] = useState(false);
  return {
    title: pressed ? undefined : title,
    onPointerDown: () => setPressed(true),
    onPointerLeave: () => setPressed(false),
  };
}
