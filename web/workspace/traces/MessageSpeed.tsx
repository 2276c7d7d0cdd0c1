
import { useMemo, useState } from 'react';

import type { TaskMessage } from '../../records/task';
import { currentLanguage, t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useNow } from '../../shell/widgets';
import { createTokenCounter, messageSpeed, speedTicks } from './message-speed';

const ESTIMATE_HINT = '根据已返回文字估算的平均速度；包含等待时间，最终以引擎用量为准。';
const MEASURED_HINT = '输出与推理 Token 合计 ÷ 本条回复用时，包含等待和工具执行时间。';
const TICK_MS = 1000;

export const MessageSpeed = memoLocalised(function MessageSpeed({ message, active }: { message: TaskMessage; active: boolean }) {
  const now = useNow(speedTicks(message, active), TICK_MS);
  // Counts what each streamed version added, not the whole reply again.
  const [tokensOf] = useState(createTokenCounter);
  const language = currentLanguage();
  // Built once per language rather than for every streamed version.
  const oneDecimal = useMemo(() => new Intl.NumberFormat(language, { minimumFractionDigits: 1, maximumFractionDigits: 1 }), [language]);
  const speed = messageSpeed(message, active, now, tokensOf);
  if (!speed) return null;
  const value = oneDecimal.format(speed.value);
  const hint = t(speed.estimated ? ESTIMATE_HINT : MEASURED_HINT);
  const prefix = speed.estimated ? '≈ ' : '';
  return (
    <span
      className={`message-speed${speed.estimated ? ' live' : ''}`}
      title={hint}
      aria-label={`${t('平均速度')} ${prefix}${speed.value.toFixed(1)} token/s. ${hint}`}
    >
      {prefix}
      <span className="message-speed-value">{value}</span> token/s
    </span>
  );
});
