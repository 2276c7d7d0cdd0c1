// The conversation view of the centre column: the transcript above the composer.
import type { ComponentProps } from 'react';

import { t } from '../../shell/messages';
import type { Task } from '../../records/task';
import { Composer } from '../composer/Composer';
import { ConversationMessages } from '../ConversationMessages';
import type { ConversationItem } from '../records/conversation-items';

export interface ChatAreaProps {
  item: ConversationItem | undefined;
  tasks: readonly Task[];
  composer: ComponentProps<typeof Composer>;
}

export function ChatArea({ item, tasks, composer }: ChatAreaProps) {
  return (
    <>
      <section className="transcript" aria-label={t('会话消息')}>
        <ConversationMessages item={item} tasks={tasks} />
      </section>
      <Composer {...composer} />
    </>
  );
}
