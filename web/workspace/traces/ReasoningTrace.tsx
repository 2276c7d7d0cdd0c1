import { ChevronRight } from 'lucide-react';
import { useLayoutEffect, useRef, useState } from 'react';

import type { MessagePart } from '../../records/task';
import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';

const RESUME_DISTANCE_PX = 30;

export const ReasoningTrace = memoLocalised(function ReasoningTrace({ part, active }: { part: MessagePart; active: boolean }) {
  const [open, setOpen] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  // The body keeps to the newest thought while it grows, until the reader scrolls away from it.
  const following = useRef(true);
  const text = part.text ?? '';
  const live = active && (part.endedAt === undefined || part.endedAt === null);
  useLayoutEffect(() => {
    const element = body.current;
    if (element && live && following.current) element.scrollTop = element.scrollHeight;
  }, [text, live, open]);
  if (!live && text.trim() === '') return null;
  return (
    <section className={`trace-reasoning${live ? ' is-live' : ''}`}>
      <button type="button" className="trace-line" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        <span className="trace-kind">{t(live ? '正在思考' : '思考')}</span>
        {!open ? <span className="trace-preview">{text.replace(/\s+/g, ' ').trim()}</span> : null}
        {live ? <span className="trace-pulse" aria-hidden="true" /> : null}
        <ChevronRight className="trace-chevron" size={14} aria-hidden="true" />
      </button>
      {open ? (
        <div
          ref={body}
          className="trace-reasoning-body"
          onScroll={(event) => {
            const element = event.currentTarget;
            following.current = element.scrollHeight - element.scrollTop - element.clientHeight <= RESUME_DISTANCE_PX;
          }}
        >
          {text === '' ? t('等待模型返回思考内容…') : text}
          {live ? <span className="trace-cursor" aria-hidden="true" /> : null}
          {part.truncated ? <p className="trace-truncated">{t('内容过长，已截断显示。')}</p> : null}
        </div>
      ) : null}
    </section>
  );
});
