// Shown over a conversation opened from the attention view: the way back to it, with the number
// of items still waiting there.
import { useEffect, useRef } from 'react';

import { t } from '../../shell/messages';

export interface AttentionReturnBarProps {
  /** The attention items; null before the attention controller's first check. */
  count: number | null;
  open: () => void;
}

export function AttentionReturnBar({ count, open }: AttentionReturnBarProps) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  useEffect(() => buttonRef.current?.focus({ preventScroll: true }), []);
  return (
    <div className="attention-return-bar">
      <button className="button compact" ref={buttonRef} type="button" onClick={open}>
        {t('返回待办')}
      </button>
      {count !== null ? <span className="attention-return-count">{t('{{count}} 条待办', { count })}</span> : null}
    </div>
  );
}
