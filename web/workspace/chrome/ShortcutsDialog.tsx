// The "keyboard and input" dialog: the send key and the list of the workspace's shortcuts.
import { t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import { SendModeControl } from '../composer/SendModeControl';
import type { SendMode } from '../drafts/draft-model';
import { shortcutLabel } from '../view/shortcut-label';

const SHORTCUTS: ReadonlyArray<readonly [string, string]> = [
  ['K', '快速访问'],
  ['Shift + N', '新会话'],
  ['Shift + F', '搜索会话'],
  ['Shift + L', '聚焦输入框'],
  ['F', '在当前会话中查找'],
  ['B', '收起或展开会话栏'],
  ['J', '工作台检视'],
];

export function ShortcutsDialog({ sendMode, setSendMode, close }: { sendMode: SendMode; setSendMode: (mode: SendMode) => void; close: () => void }) {
  return (
    <Modal title={t('键盘与输入')} close={close} className="shortcuts-dialog">
      <SendModeControl value={sendMode} onChange={setSendMode} />
      <dl className="shortcut-list">
        {SHORTCUTS.map(([key, label]) => (
          <div key={key}>
            <dt>
              <kbd>{shortcutLabel(key)}</kbd>
            </dt>
            <dd>{t(label)}</dd>
          </div>
        ))}
      </dl>
    </Modal>
  );
}
