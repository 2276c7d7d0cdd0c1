import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { TaskMessage } from '../../records/task';
import { MessageTrace } from './MessageTrace';
import { createMessageDecoder, diffValue } from '../../shell/live/message-patch';
import { createTokenCounter, estimatedTokens, messageSpeed } from './message-speed';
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

describe('the token count of a growing reply', () => {
  const reply = (version: number, text: string, parts?: TaskMessage['parts']): TaskMessage => ({
    id: 'm1', role: 'assistant', text, streamVersion: version, timing: { created: 0 }, ...(parts ? { parts } : {}),
  });
  // Each version as the page rebuilds it from the one before, as the live reader sends them; the
  // page shows those `drawn` picks (by default each before the next arrives).
  function rebuilt(versions: TaskMessage[], show: (message: TaskMessage) => number = () => 0, drawn = (_index: number) => true): number[] {
    const decoder = createMessageDecoder();
    const counts: number[] = [];
    versions.forEach((version, index) => {
      const message = decoder.decode(index === 0 ? { key: 'k', message: version } : { key: 'k', change: diffValue(versions[index - 1], version) });
      if (drawn(index)) counts.push(show(message));
    });
    return counts;
  }

  it.each([
    ['text alone', [reply(1, '你好'), reply(2, '你好, wor'), reply(3, '你好, world')], ['你好', ', wor', 'ld']],
    [
      'a reasoning part and a tool call',
      [
        reply(1, '', [{ id: 'r', type: 'reasoning', text: '想' }]),
        reply(2, '', [{ id: 'r', type: 'reasoning', text: '想一想' }, { id: 't', type: 'tool', input: '{"a"', output: 'x' }]),
        reply(3, '', [{ id: 'r', type: 'reasoning', text: '想一想' }, { id: 't', type: 'tool', input: '{"a":1}', output: 'xyz' }]),
      ],
      ['想', '{"a"', '一想', ':1}'],
    ],
  ])('reads only what each version added: %s', (_name, versions, read) => {
    const seen: string[] = [];
    const count = createTokenCounter((text) => {
      seen.push(text);
      return estimatedTokens(text);
    });
    const counts = rebuilt(versions, count);
    expect(seen).toEqual(read);
    expect(counts).toEqual(versions.map((version) => createTokenCounter()(version)));
  });

  // The page draws a version a frame, so a reply that grows faster skips versions.
  it.each([
    ['text alone', ['a', 'ab', 'abc', '你好', '你好!', '你好!!'].map((text, index) => reply(index + 1, text)), [0, 2, 5], ['a', 'b', 'c', '你好!!']],
    [
      'a part added and grown between two drawn versions',
      [
        reply(1, '', [{ id: 'r', type: 'reasoning', text: '想' }]),
        reply(2, '', [{ id: 'r', type: 'reasoning', text: '想' }, { id: 't', type: 'tool', input: '{"a"' }]),
        reply(3, '', [{ id: 'r', type: 'reasoning', text: '想' }, { id: 't', type: 'tool', input: '{"a":1}' }]),
        reply(4, '', [{ id: 'r', type: 'reasoning', text: '想一' }, { id: 't', type: 'tool', input: '{"a":1}' }, { id: 'x', type: 'text', text: 'Ok' }]),
        reply(5, '', [{ id: 'r', type: 'reasoning', text: '想一想' }, { id: 't', type: 'tool', input: '{"a":1}' }, { id: 'x', type: 'text', text: 'Okay' }]),
      ],
      [0, 3, 4],
      ['想', '{"a":1}', 'Ok', '一', '想', 'ay'],
    ],
  ])('reads only what the versions since the one drawn before added: %s', (_name, versions, drawnAt, read) => {
    const seen: string[] = [];
    const count = createTokenCounter((text) => {
      seen.push(text);
      return estimatedTokens(text);
    });
    const counts = rebuilt(versions, count, (index) => drawnAt.includes(index));
    expect(seen).toEqual(read);
    expect(counts).toEqual(drawnAt.map((index) => createTokenCounter()(versions[index]!)));
  });

  it('counts a version further from the one drawn before than the steps kept by comparing the texts', () => {
    const versions = Array.from({ length: 40 }, (_, index) => reply(index + 1, 'x'.repeat(index + 1)));
    const seen: string[] = [];
    const count = createTokenCounter((text) => {
      seen.push(text);
      return estimatedTokens(text);
    });
    expect(rebuilt(versions, count, (index) => index === 0 || index === 39)).toEqual([0.25, 10]);
    // One count of the rest, not one for each step.
    expect(seen).toEqual(['x', 'x'.repeat(39)]);
  });

  it('goes on counting the stream after a copy further on was counted in between', () => {
    const versions = [reply(1, 'ab'), reply(2, 'abc'), reply(3, 'abcd')];
    const decoder = createMessageDecoder();
    const [first, second, third] = versions.map((version, index) =>
      decoder.decode(index === 0 ? { key: 'k', message: version } : { key: 'k', change: diffValue(versions[index - 1], version) }),
    );
    const seen: string[] = [];
    const count = createTokenCounter((text) => {
      seen.push(text);
      return estimatedTokens(text);
    });
    // A reloaded snapshot's copy, not rebuilt from any version counted: its text goes on from the
    // newest one's, so only the rest is counted.
    const snapshot = reply(9, 'abcdefgh');
    expect([first, snapshot, second, snapshot, third].map((message) => count(message!))).toEqual([0.5, 2, 0.75, 2, 1]);
    expect(seen).toEqual(['ab', 'cdefgh', 'c', 'd']);
  });

  // A reload's copy: not rebuilt from the version counted.
  it.each([
    ['goes on from it: only the rest', '你好abcdefgh', ['efgh']],
    ['changed before its end: whole', '你好abXdefgh', ['你好abXdefgh']],
    ['was cut short: whole', '你好ab', ['你好ab']],
  ])('counts a version it cannot trace back to the last one, whose text %s', (_name, text, read) => {
    const seen: string[] = [];
    const count = createTokenCounter((counted) => {
      seen.push(counted);
      return estimatedTokens(counted);
    });
    rebuilt([reply(1, '你好abcd')], count);
    expect(count(reply(2, text))).toBe(estimatedTokens(text));
    expect(seen.slice(1)).toEqual(read);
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
