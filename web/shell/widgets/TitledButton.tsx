// A button with a hover text that never lies in the way of the next press. WebKitGTK draws a
// `title` as a tooltip window of its own just below the pointer; after a press on one button of a
// column (the activity rail) it comes up over the button beneath, and that window takes the press
// meant for it. The title steps aside from the press until the pointer leaves the button.
import { type ButtonHTMLAttributes, type PointerEvent, useState } from 'react';

export function TitledButton({ title, onPointerDown, onPointerLeave, ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  const [pressed, setPressed] = useState(false);
  return (
    <button
      type="button"
      {...rest}
      title={pressed ? undefined : title}
      onPointerDown={(event: PointerEvent<HTMLButtonElement>) => {
        setPressed(true);
        onPointerDown?.(event);
      }}
      onPointerLeave={(event: PointerEvent<HTMLButtonElement>) => {
        setPressed(false);
        onPointerLeave?.(event);
      }}
    />
  );
}
