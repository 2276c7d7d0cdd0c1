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

  it.each([
    ['hides an empty assistant message', '', 0],
    ['keeps an empty one with tools while searching', 'x', 1],
  ])('%s', (_name, query, count) => {
    const empty = { ...message('a1', 'assistant', ' '), tools: [{ name: 'bash' }] };
    render(draw(item([message('u1', 'user', 'q'), empty]), query));
    expect(traced.ids).toHaveLength(count);
  });
});
