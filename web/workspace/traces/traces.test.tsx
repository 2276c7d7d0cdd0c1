import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { TaskMessage } from '../../records/task';
import { MessageTrace } from './MessageTrace';
import { messageSpeed } from './message-speed';
import { toolPreview } from './ToolTrace';

const created = 1_000_000;
const reply = (fields: Partial<TaskMessage>): TaskMessage => ({ id: 'm', role: 'assistant', text: '', ...fields });

describe('messageSpeed', () => {
  it.each([
    ['12 CJK and 8 Latin characters in 4 s, running', reply({ text: '你好世界你好世界你好世界abcdefgh', timing: { created } }), true, created + 4000, { value: 5, estimated: true }],
    ['90 + 30 tokens in 3 s', reply({ timing: { created, completed: created + 3000, outputTokens: 90, reasoningTokens: 30 } }), false, 0, { value: 40, estimated: false }],
    ['missing reasoning tokens', reply({ timing: { created, completed: created + 3000, outputTokens: 90 } }), false, 0, null],
    ['under half a second', reply({ text: 'abc', timing: { created } }), true, created + 400, null],
    ['running but not active', reply({ text: 'abc', timing: { created } }), false, created + 4000, null],
    ['no timing', reply({ text: 'abc' }), true, created + 4000, null],
    ['tool input counts while running', reply({ parts: [{ id: 't', type: 'tool', input: 'abcdefgh' }], timing: { created } }), true, created + 2000, { value: 1, estimated: true }],
  ])('%s', (_name, message, active, now, expected) => {
    expect(messageSpeed(message, active, now)).toEqual(expected);
  });
});

describe('tool preview', () => {
  it.each([
    ['{"path":"a.txt"}', 'a.txt'],
    ['{"command":" ","filePath":"b.ts"}', 'b.ts'],
    ['not json', 'Title'],
  ])('%s', (input, expected) => {
    expect(toolPreview({ id: 't', type: 'tool', name: 'read', title: 'Title', input })).toBe(expected);
  });
});

describe('MessageTrace', () => {
  const tool = { id: 't', type: 'tool', name: 'bash', status: 'running', input: '{"command":"ls"}' };

  it('reads "执行已结束" for a call still running after its task stopped', () => {
    render(<MessageTrace message={reply({ parts: [tool] })} active={false} />);
    expect(screen.getByText('执行已结束')).toBeTruthy();
  });

  it('reads "执行中" while the task runs', () => {
    render(<MessageTrace message={reply({ parts: [tool] })} active />);
    expect(screen.getByText('执行中')).toBeTruthy();
  });

  it('folds reasoning and tools of a completed reply into a closed process block', () => {
    const { container } = render(
      <MessageTrace
        completed
        message={reply({ parts: [{ id: 'r', type: 'reasoning', text: 'think' }, { ...tool, status: 'completed' }, { id: 'x', type: 'text', text: 'Answer' }] })}
      />,
    );
    const process = container.querySelector('details.trace-process') as HTMLDetailsElement;
    expect(process.open).toBe(false);
    expect(process.querySelectorAll('.trace-reasoning, .trace-tool')).toHaveLength(2);
    expect(container.querySelector('.message-trace > .trace-text')?.textContent).toBe('Answer');
  });

  it('shows no "执行过程" for a text-only completed reply', () => {
    render(<MessageTrace completed message={reply({ text: 'Only text' })} />);
    expect(screen.queryByText('执行过程')).toBeNull();
    expect(screen.getByText('Only text')).toBeTruthy();
  });

  it('shows only the text without the process', () => {
    const { container } = render(<MessageTrace showProcess={false} message={reply({ parts: [tool, { id: 'x', type: 'text', text: 'T' }] })} />);
    expect(container.querySelector('.trace-tool')).toBeNull();
  });
});
