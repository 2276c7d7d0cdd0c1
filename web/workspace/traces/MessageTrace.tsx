// An assistant reply as the engine produced it: reasoning, tool calls and text in order. Once the
// reply is final the reasoning and the tool calls fold into one closed "执行过程" block.
import { ChevronRight } from 'lucide-react';

import type { MessagePart, TaskMessage } from '../../records/task';
import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { MarkdownMessage } from '../markdown/LazyMarkdownMessage';
import { ReasoningTrace } from './ReasoningTrace';
import { ToolTrace } from './ToolTrace';
import './traces.css';

export interface MessageTraceProps {
  message: TaskMessage;
  active?: boolean;
  completed?: boolean;
  searchQuery?: string;
  showText?: boolean;
  showProcess?: boolean;
}

/** The reply's parts; an older record without them gives its text and then its tools. */
export function messageParts(message: TaskMessage): MessagePart[] {
  if (message.parts) return message.parts;
  const parts: MessagePart[] = message.text !== '' ? [{ id: 'text', type: 'text', text: message.text, truncated: message.truncated }] : [];
  (message.tools ?? []).forEach((tool, index) =>
    parts.push({ id: `tool-${index}`, type: 'tool', name: tool.name, title: tool.title, status: tool.status, output: tool.output, truncated: tool.truncated, input: '' }),
  );
  return parts;
}

const isProcess = (part: MessagePart) => part.type === 'tool' || (part.type === 'reasoning' && (part.text ?? '').trim() !== '');

export const MessageTrace = memoLocalised(function MessageTrace({
  message,
  active = false,
  completed = false,
  searchQuery = '',
  showText = true,
  showProcess = true,
}: MessageTraceProps) {
  const parts = messageParts(message);
  const partActive = active && !completed;
  const timingComplete = typeof message.timing?.completed === 'number' && Number.isFinite(message.timing.completed);
  const draw = (part: MessagePart) => {
    if (part.type === 'text') {
      if (!showText || !part.text) return null;
      return (
        <div key={part.id} className="trace-text">
          <MarkdownMessage text={part.text} searchQuery={searchQuery} />
          {part.truncated ? <p className="trace-truncated">{t('内容过长，已截断显示。')}</p> : null}
        </div>
      );
    }
    if (part.type === 'tool') return <ToolTrace key={part.id} part={part} active={partActive} />;
    if (part.type === 'reasoning') return <ReasoningTrace key={part.id} part={part} active={partActive && !timingComplete} />;
    return null;
  };
  if (!showProcess) return <div className="message-trace">{parts.filter((part) => part.type === 'text').map(draw)}</div>;
  if (!completed) return <div className="message-trace">{parts.map(draw)}</div>;
  const process = parts.filter(isProcess);
  return (
    <div className="message-trace">
      {process.length > 0 ? (
        <details className="trace-process">
          <summary className="trace-line">
            <span className="trace-kind">{t('执行过程')}</span>
            <ChevronRight className="trace-chevron" size={14} aria-hidden="true" />
          </summary>
          <div className="trace-process-content">{process.map(draw)}</div>
        </details>
      ) : null}
      {parts.filter((part) => part.type === 'text').map(draw)}
    </div>
  );
});
