// The line under the composer on the model a message runs with, when there is something to say.
import { t } from '../../shell/messages';
import type { ModelNote as Note } from './model-guide';

const TEXTS = {
  fallback: '本机默认模型不可用；自动调度仍可使用其他符合条件的 Node。',
  unavailable: '当前模型不可用：{{model}}。请选择其他模型或重新连接账号。',
  running: '当前执行结束后可切换模型；补充要求仍使用当前执行模型。',
  remote: '远端执行使用目标 Node 配置的模型、目录和审批设置。',
  'this-message': '所选模型仅用于这条新消息，当前轮的执行不变。',
} as const;

export function ModelNote({ note }: { note: Note | null }) {
  if (!note) return null;
  return (
    <p className={`composer-model-note${note.kind === 'unavailable' ? ' unavailable' : ''}`}>
      {note.kind === 'unavailable' ? t(TEXTS.unavailable, { model: note.model || t('未配置') }) : t(TEXTS[note.kind])}
    </p>
  );
}
