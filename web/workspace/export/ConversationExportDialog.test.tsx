import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { ClockContext } from '../../shell/clock';
import { manualClock } from '../../shell/test-support/manual-clock';
import type { ConversationItem } from '../records/conversation-items';
import { ConversationExportDialog } from './ConversationExportDialog';

const item: ConversationItem = { key: 'workflow:w1', title: 'Quarterly notes', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [] };

describe('the conversation export dialog', () => {
  it('names the file by the page clock at the time it opened', () => {
    const clock = manualClock(Date.parse('2031-07-09T10:00:00.000Z'));
    render(
      <ClockContext.Provider value={clock}>
        <ConversationExportDialog item={item} close={() => undefined} />
      </ClockContext.Provider>,
    );
    expect(screen.getByText('tarnwey-Quarterly notes-2031-07-09.md')).toBeTruthy();
  });
});
