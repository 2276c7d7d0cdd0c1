// A button with a hover text that never lies in the way of the next press (see
// `useTitleOffWhilePressed`): after a press on one button of a column (the activity rail) the
// tooltip would come up over the button beneath.
import { type ButtonHTMLAttributes, type PointerEvent } from 'react';

import { useTitleOffWhilePressed } from './useTitleOffWhilePressed';

export function TitledButton({ title, onPointerDown, onPointerLeave, ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  const hover = useTitleOffWhilePressed(title);
  return (
    <button
      type="button"
      {...rest}
      title={hover.title}
      onPointerDown={(event: PointerEvent<HTMLButtonElement>) => {
        hover.onPointerDown();
        onPointerDown?.(event);
      }}
      onPointerLeave={(event: PointerEvent<HTMLButtonElement>) => {
        hover.onPointerLeave();
        onPointerLeave?.(event);
      }}
    />
  );
}
