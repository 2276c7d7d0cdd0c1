// The header's in-place rename. The editor ends exactly once: Enter or leaving it commits, Escape
// cancels. Closing removes the focused input, and a browser may then report a blur; once the
// editor has ended, that blur must not commit the text that Escape threw away.
import { useRef, useState } from 'react';

import { t } from '../../shell/messages';
import { CONVERSATION_TITLE_LIMIT } from '../records/conversation-title';

export interface InlineTitleEditorProps {
  initialTitle: string;
  commit: (text: string) => void;
  cancel: () => void;
}

export function InlineTitleEditor({ initialTitle, commit, cancel }: InlineTitleEditorProps) {
  const [text, setText] = useState(initialTitle);
  const ended = useRef(false);
  const end = (finish: () => void) => {
    if (ended.current) return;
    ended.current = true;
    finish();
  };

  return (
    <input
      className="title-editor"
      aria-label={t('会话名称')}
      autoFocus
      maxLength={CONVERSATION_TITLE_LIMIT}
      value={text}
      onFocus={(event) => event.currentTarget.select()}
      onChange={(event) => setText(event.target.value)}
      onBlur={(event) => {
        const value = event.currentTarget.value;
        end(() => commit(value));
      }}
      onKeyDown={(event) => {
        if (event.nativeEvent.isComposing || event.keyCode === 229) return;
        if (event.key === 'Enter') {
          event.preventDefault();
          const value = event.currentTarget.value;
          end(() => commit(value));
        } else if (event.key === 'Escape') {
          event.preventDefault();
          end(cancel);
        }
      }}
    />
  );
}
