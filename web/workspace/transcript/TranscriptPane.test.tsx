import { render } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';

import { brainTask, makeBootstrap } from '../../records/test-support/records';
import { prefetchLazyViews } from '../../shell/lazy-view';
import { threadFallingSilentForEachTest } from '../markdown/test-support/fake-thread';
import type { ConversationItem } from '../records/conversation-items';
import { TranscriptPane, type TranscriptPaneProps } from './TranscriptPane';

/** A conversation handed to a Brain, whose finished execution left `summary`. */
const item = (key: string, summary: string): ConversationItem => ({
  key,
  title: key,
  description: `Check device ${key}`,
  createdAt: '',
  updatedAt: '',
  sourceNodeID: null,
  incoming: false,
  attempts: [],
  brainTask: brainTask({ id: key, status: 'completed', executionSummary: summary }),
});

function pane(shown: ConversationItem): TranscriptPaneProps {
  return {
    data: makeBootstrap(),
    item: shown,
    selectedKey: shown.key,
    view: 'chat',
    busy: false,
    perform: async () => true,
    canWrite: true,
    rejected: false,
    connected: true,
    nodeName: (id) => id,
    queueConfirmed: false,
    sent: 0,
    focusComposer: () => undefined,
    blank: {} as TranscriptPaneProps['blank'],
  };
}

describe('the transcript switched to another conversation', () => {
  beforeAll(prefetchLazyViews);
  const { fallSilent, awhile } = threadFallingSilentForEachTest();

  /** The transcript of `next`, drawn after that of `first`, which showed `shown`. */
  async function switched(first: ConversationItem, next: ConversationItem, shown: string) {
    const view = render(<TranscriptPane {...pane(first)} />);
    await awhile();
    expect(view.container.querySelector(shown)).not.toBeNull();
    fallSilent();
    view.rerender(<TranscriptPane {...pane(next)} />);
    await awhile();
    return view.container;
  }

  it('shows nothing of the first one\'s summary while the second\'s is parsed', async () => {
    const container = await switched(item('one', '**First** device reports: password rotated'), item('two', '**Second** device reports: all clear'), 'strong');
    expect(container.textContent).not.toContain('password rotated');
    expect(container.textContent).toContain('all clear');
  });

  it('links nowhere the first one\'s summary defined, though the second\'s goes on from its text', async () => {
    const first = item('one', 'Report: [details].\n\n[details]: https://reports.test/1');
    const container = await switched(first, item('two', `${first.brainTask!.executionSummary!}2`), 'a[href="https://reports.test/1"]');
    expect(container.querySelector('a[href="https://reports.test/1"]')).toBeNull();
    expect(container.textContent).toContain('Report:');
  });
});
