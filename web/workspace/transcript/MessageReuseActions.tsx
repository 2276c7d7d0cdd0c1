// The actions that reuse a message's text. For now only copying; putting the text back into the
// composer comes with the reuse menu.
import { t } from '../../shell/messages';
import { CopyButton } from '../../shell/widgets';

export interface MessageReuseActionsProps {
  text: string;
  allowReuse?: boolean;
  disabled?: boolean;
}

export function MessageReuseActions({ text }: MessageReuseActionsProps) {
  return <CopyButton text={text} label={t('复制消息')} iconOnly />;
}
