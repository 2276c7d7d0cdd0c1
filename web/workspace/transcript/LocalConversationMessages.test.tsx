import { render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { TaskMessage } from '../../records/task';
import { makeTask } from '../../records/test-support/records';
import type { ConversationItem } from '../records/conversation-items';
import { LocalConversationMessages } from './LocalConversationMessages';

const traced = vi.hoisted(() => ({ ids: [] as string[] }));
vi.mock('../traces/MessageTrace', () => ({
  MessageTrace: ({ message }: { message: TaskMessage }) => {
    traced.ids.push(message.id);
    return <p>{message.text}</p>;
  },
}));

const message = (id: string, role: string, text: string): TaskMessage => ({ id, role, text });

function item(messages: TaskMessage[], state = 'running', description = 'The request'): ConversationItem {
  const localTask = makeTask({ messages, state, description });
  return { key: `local:${localTask.id}`, title: 'T', description, createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [], localTask };
}

const draw = (value: ConversationItem, searchQuery = '') => (
  <LocalConversationMessages item={value} source="你" searchQuery={searchQuery} reuseDisabled={false} nodeName={(id) => id} connected projects={[]} locale="zh-CN" />
);

beforeEach(() => {
  traced.ids.length = 0;
});

describe('LocalConversationMessages', () => {
  it('redraws only the growing message of 200 when a delta arrives', () => {
    const messages = Array.from({ length: 200 }, (_, index) => message(`m${index}`, index % 2 ? 'assistant' : 'user', `text ${index}`));
    const { rerender } = render(draw(item(messages)));
    expect(traced.ids).toHaveLength(100);
    traced.ids.length = 0;
    const grown = [...messages];
    grown[199] = message('m199', 'assistant', 'text 199 and more');
    rerender(draw(item(grown)));
    expect(traced.ids).toEqual(['m199']);
  });

  it('puts the request first when no user message exists, as the requirement target', () => {
    const { container } = render(draw(item([message('a1', 'assistant', 'Answer')])));
    const articles = container.querySelectorAll('article');
    expect(articles[0]!.textContent).toBe('The request');
    expect(articles[0]!.getAttribute('data-search-target')).toBe('["requirement","","",0,""]');
    expect(articles[1]!.getAttribute('data-search-target')).toBe('["message","","",0,"a1"]');
  });

  it('shows the conversation\'s request as the first user message\'s text', () => {
    render(draw(item([message('u1', 'user', 'own text'), message('u2', 'user', 'follow-up')])));
    expect(screen.getByText('The request')).toBeTruthy();
    expect(screen.queryByText('own text')).toBeNull();
    expect(screen.getByText('follow-up')).toBeTruthy();
  });

  const alternating = (count: number) => Array.from({ length: count }, (_, index) => message(`m${index}`, index % 2 ? 'assistant' : 'user', `text ${index}`));
  const ids = (from: number, to: number) => Array.from({ length: to - from }, (_, index) => `m${from + index}`);
  const runsOf = (container: HTMLElement) =>
    [...container.querySelectorAll('.transcript-run')].map((run) => [...run.querySelectorAll('article')].map((article) => article.dataset.messageId));

  it('draws the messages in runs of at most 16 by their place, the latest reply after the activity in a run of its own', () => {
    const { container } = render(draw(item(alternating(40))));
    // The task's messages take places 1 to 40 (0 is the request's): the latest request, m38, ends
    // the third run, and its reply starts the same run again after the activity.
    expect(runsOf(container)).toEqual([ids(0, 15), ids(15, 31), ids(31, 39), ['m39']]);
    expect(container.querySelectorAll('article')).toHaveLength(40);
  });

  it('keeps every other message in its run, drawn once, when a message gains its first text or a search shows more', () => {
    const messages = alternating(40);
    messages[5] = message('m5', 'assistant', ' ');
    messages[21] = { ...message('m21', 'assistant', ' '), tools: [{ name: 'bash' }] };
    const { container, rerender } = render(draw(item(messages)));
    const placed = () => new Map([...container.querySelectorAll('article')].map((article) => [article.dataset.messageId!, [article, article.parentElement]] as const));
    const before = placed();
    expect(before.has('m5')).toBe(false);
    const kept = () => {
      const after = placed();
      for (const [id, [article, run]] of before) {
        expect(after.get(id)![0], id).toBe(article);
        expect(after.get(id)![1], id).toBe(run);
      }
      return after;
    };
    const grown = [...messages];
    grown[5] = message('m5', 'assistant', 'now it says something');
    rerender(draw(item(grown)));
    expect(kept().has('m5')).toBe(true);
    rerender(draw(item(grown), 'text'));
    expect(kept().has('m21')).toBe(true);
    expect(runsOf(container)[1]).toEqual(ids(15, 31));
  });

  it.each([
    ['hides an empty assistant message', '', 0],
    ['keeps an empty one with tools while searching', 'x', 1],
  ])('%s', (_name, query, count) => {
    const empty = { ...message('a1', 'assistant', ' '), tools: [{ name: 'bash' }] };
    render(draw(item([message('u1', 'user', 'q'), empty]), query));
    expect(traced.ids).toHaveLength(count);
  });
});
