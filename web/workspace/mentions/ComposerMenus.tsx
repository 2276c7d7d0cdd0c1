// The markup of the composer's completion menus. Pressing the mouse on an option keeps the focus in
// the text box, so typing goes on where it was.
import { BookOpen, File, Folder, LayoutTemplate, Slash, Sparkles, X } from 'lucide-react';
import type { ReactNode } from 'react';

import type { Node } from '../../records/network';
import { useClock } from '../../shell/clock';
import { t } from '../../shell/messages';
import { useWorkspaceMounts } from '../mounts/mounts';
import { nodeLabel } from '../records/node-name';
import { deviceFreshnessText } from './completion-lists';
import { MENU_OPTION_ID, menusOpen } from './menu-aria';
import type { ComposerMenus as Menus } from './use-composer-menus';
import { FileName } from '../../shell/file-name';

function Option(props: { id: string; active: boolean; onEnter: () => void; onChoose: () => void; className?: string; label?: string; children: ReactNode }) {
  return (
    <button
      type="button"
      role="option"
      id={props.id}
      tabIndex={-1}
      aria-selected={props.active}
      aria-label={props.label}
      className={`${props.className ?? 'context-option-row'}${props.active ? ' active' : ''}`}
      onMouseDown={(event) => event.preventDefault()}
      onPointerEnter={props.onEnter}
      onClick={props.onChoose}
    >
      {props.children}
    </button>
  );
}

function CloseButton({ menus, className }: { menus: Menus; className?: string }) {
  return (
    <button type="button" className={className ?? 'icon-button'} aria-label={t('关闭')} onMouseDown={(event) => event.preventDefault()} onClick={() => menus.close(true)}>
      <X size={13} aria-hidden />
    </button>
  );
}

function SlashMenu({ menus }: { menus: Menus }) {
  return (
    <div id="slash-command-menu" className="slash-command-menu" role="dialog" aria-label={t('快捷指令')}>
      <div className="slash-command-heading">
        <strong>{t('快捷指令')}</strong>
        <CloseButton menus={menus} />
      </div>
      <div className="slash-command-options" role="listbox" aria-label={t('快捷指令')}>
        {menus.slash.length === 0 ? <p className="slash-command-empty">{t('没有匹配的快捷指令')}</p> : null}
        {menus.slash.map((command, index) => (
          <Option key={command.id} id={MENU_OPTION_ID.slash(command.id)} active={index === menus.active} onEnter={() => menus.setActive(index)} onChoose={() => menus.chooseSlash(command)}>
            {command.group === 'template' ? <LayoutTemplate size={14} aria-hidden /> : <Slash size={14} aria-hidden />}
            <span className="slash-command-copy">
              <code>{command.command}</code> {command.label}
              <small>{command.detail}</small>
            </span>
            <span className="slash-command-tag">{command.group === 'template' ? t('我的模板') : t('内置指令')}</span>
          </Option>
        ))}
      </div>
      <p className="slash-command-footer">{t('↑↓ 选择 · Enter 应用 · Esc 关闭')}</p>
    </div>
  );
}

function KnowledgeMenu({ menus }: { menus: Menus }) {
  const menu = menus.menu;
  if (menu?.kind !== 'knowledge') return null;
  const { loading, failed } = menus.knowledgeState;
  const filters = [
    ['all', '全部'],
    ['memory', '记忆'],
    ['skill', 'Skill'],
  ] as const;
  return (
    <div id="knowledge-mention-menu" className="slash-command-menu knowledge-mention-menu" role="dialog" aria-label={t('引用记忆与 Skill')}>
      <div className="slash-command-heading">
        <strong>{t('Wiki 记忆与 Skills')}</strong>
        <div role="group" aria-label={t('筛选知识类型')}>
          {filters.map(([value, label]) => (
            <button key={value} type="button" aria-pressed={menu.filter === value} onMouseDown={(event) => event.preventDefault()} onClick={() => menus.setFilter(value)}>
              {t(label)}
            </button>
          ))}
        </div>
        <CloseButton menus={menus} />
      </div>
      <p className="node-mention-mode-help">{t('仅附加条目摘要与版本引用，执行时按需渐进式读取正文，不会整库注入。')}</p>
      <div className="knowledge-mention-options" role="listbox" aria-label={t('引用记忆与 Skill')}>
        {menus.knowledge.length === 0 ? (
          <p className="slash-command-empty">
            {loading ? t('正在读取知识目录…') : failed ? t('暂时无法读取知识目录，请稍后重试。') : t('没有匹配的记忆或 Skill')}
          </p>
        ) : null}
        {menus.knowledge.map((entry, index) => (
          <Option key={entry.id} id={MENU_OPTION_ID.knowledge(entry.id)} active={index === menus.active} onEnter={() => menus.setActive(index)} onChoose={() => menus.chooseKnowledge(entry)}>
            {entry.kind === 'skill' ? <Sparkles size={14} aria-hidden /> : <BookOpen size={14} aria-hidden />}
            <span className="slash-command-copy">
              <strong>{entry.name}</strong>
              <small>{entry.description || entry.category}</small>
            </span>
            <span className="slash-command-tag">{entry.kind === 'skill' ? 'Skill' : t('记忆')}</span>
          </Option>
        ))}
      </div>
      <p className="slash-command-footer">{t('↑↓ 选择 · Enter/Tab 应用 · Shift+Tab 切换分类 · Esc 关闭')}</p>
    </div>
  );
}

function DeviceOption({ node, index, menus, connected }: { node: Node; index: number; menus: Menus; connected: boolean }) {
  const { NodeAvatar, nodePresence } = useWorkspaceMounts();
  const now = useClock().now();
  const presence = nodePresence?.(node, now, connected);
  const freshness = presence ? deviceFreshnessText(presence) : '';
  const label = presence ? `${nodeLabel(node)}，${presence.summary}` : nodeLabel(node);
  return (
    <Option id={MENU_OPTION_ID.device(node.id)} active={index === menus.active} onEnter={() => menus.setActive(index)} onChoose={() => menus.chooseDevice(node)} label={label}>
      {NodeAvatar ? <NodeAvatar icon={node.icon} name={nodeLabel(node)} small /> : null}
      <span className="node-mention-copy">
        <span className="node-mention-name">{nodeLabel(node)}</span>
        {presence ? <small className="node-mention-capability">{presence.summary}</small> : null}
        {freshness ? <small className="node-mention-freshness">{freshness}</small> : null}
      </span>
      {node.online && node.channelReady ? <span className="status-dot online" aria-hidden /> : null}
    </Option>
  );
}

function MentionMenu({ menus, projectName, switchable, connected }: MenusProps) {
  const menu = menus.menu;
  if (menu?.kind !== 'mention' || !menus.scope) return null;
  const files = menus.scope === 'files';
  const locked = menu.token.mode === 'locked';
  const canSwitch = switchable && !locked;
  const heading = files ? t('工作区文件 · {{project}}', { project: projectName }) : menu.token.query ? t('匹配的 Node') : t('最近使用的 Node');
  const { loading, failed } = menus.fileState;
  return (
    <div id="node-mention-menu" className="node-mention-menu context-completion-menu" role="dialog" aria-label={files ? t('工作区文件补全') : t('选择执行 Node')}>
      <div className="node-mention-heading">
        {files ? <Folder size={14} aria-hidden /> : <Sparkles size={14} aria-hidden />}
        <strong>{heading}</strong>
        {canSwitch ? (
          <div className="context-scope-switch" role="group" aria-label={t('切换补全类型')}>
            <button type="button" aria-pressed={!files} onMouseDown={(event) => event.preventDefault()} onClick={() => menus.setScope('devices')}>
              {t('设备')}
            </button>
            <button type="button" aria-pressed={files} onMouseDown={(event) => event.preventDefault()} onClick={() => menus.setScope('files')}>
              {t('文件')}
            </button>
          </div>
        ) : null}
        <CloseButton menus={menus} className="node-mention-close icon-button" />
      </div>
      {files ? (
        <>
          <p className="node-mention-mode-help">{t('仅搜索当前已选工作区目录内的安全文件；选中后以路径引用附入，不整文件塞入上下文。')}</p>
          <div className="node-mention-options" role="listbox" aria-label={t('工作区文件')}>
            {menus.files.length === 0 ? (
              <p className="slash-command-empty">
                {failed ? t('暂时无法读取当前工作区文件列表。') : loading ? t('正在搜索工作区文件…') : t('当前工作区没有匹配的文件')}
              </p>
            ) : null}
            {menus.files.map((entry, index) => (
              <Option key={entry.path} id={MENU_OPTION_ID.file(index)} active={index === menus.active} onEnter={() => menus.setActive(index)} onChoose={() => menus.chooseFile(entry)}>
                {entry.directory ? <Folder size={14} aria-hidden /> : <File size={14} aria-hidden />}
                <span className="slash-command-copy">
                  <strong><FileName name={entry.name} /></strong>
                  <small><FileName name={entry.path} /></small>
                </span>
                <span className="slash-command-tag">{entry.directory ? t('进入目录') : t('引用文件')}</span>
              </Option>
            ))}
          </div>
        </>
      ) : (
        <>
          <div className="node-mention-modes">
            {(['preferred', 'locked'] as const).map((mode) => (
              <button key={mode} type="button" className="node-mention-mode" aria-pressed={menu.token.mode === mode} onMouseDown={(event) => event.preventDefault()} onClick={() => menus.setMode(mode)}>
                {mode === 'locked' ? '@@' : '@'} {mode === 'locked' ? t('锁定') : t('首选')}
              </button>
            ))}
          </div>
          <p className="node-mention-mode-help">
            {locked ? t('全部执行留在此 Node；仍可查询和取回其他节点的材料。') : t('优先使用此 Node；资源或工具不适合时可自动转交。')}
          </p>
          <div className="node-mention-options" role="listbox" aria-label={t('最近使用的 Node')}>
            {menus.devices.length === 0 ? <p className="slash-command-empty">{t('没有匹配的已配对 Node')}</p> : null}
            {menus.devices.map((node, index) => (
              <DeviceOption key={node.id} node={node} index={index} menus={menus} connected={connected} />
            ))}
          </div>
        </>
      )}
      <p className="slash-command-footer">
        {canSwitch ? t('↑↓ 选择 · Enter/Tab 应用 · Shift+Tab 切换设备/文件 · Esc 关闭') : t('↑↓ 选择 · Enter/Tab 应用 · Esc 关闭')}
      </p>
    </div>
  );
}

export interface MenusProps {
  menus: Menus;
  projectName: string;
  switchable: boolean;
  /** The live connection to the local service is up, so device reports can be current. */
  connected: boolean;
}

/** The open menu; the composer draws this only while one is open (see `menusOpen`). */
export function ComposerMenus(props: MenusProps) {
  const { menus } = props;
  if (!menusOpen(menus)) return null;
  if (menus.menu.kind === 'mention') return <MentionMenu {...props} />;
  if (menus.menu.kind === 'knowledge') return <KnowledgeMenu menus={menus} />;
  return <SlashMenu menus={menus} />;
}
