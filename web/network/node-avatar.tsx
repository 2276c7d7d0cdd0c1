import { Bot, Laptop, Monitor, Rocket, Sparkles, Terminal, type LucideIcon } from 'lucide-react';

import { t } from '../shell/messages';
import type { NodeAvatarProps } from '../workspace/mounts/mount-props';
import { ownValue } from '../shell/own-key';
import { isNodeProfile, type NodeIconId } from './node-profile';
import './network.css';

export { isNodeProfile } from './node-profile';

const ICONS: Readonly<Record<NodeIconId, LucideIcon>> = {
  monitor: Monitor,
  laptop: Laptop,
  terminal: Terminal,
  bot: Bot,
  spark: Sparkles,
  rocket: Rocket,
};

export function NodeIcon({ id, size }: { id: string | undefined; size: number }) {
  const Icon = (id !== undefined && ownValue(ICONS, id)) || Monitor;
  return <Icon size={size} aria-hidden="true" />;
}

export type { NodeAvatarProps };

export function NodeAvatar({ icon = 'monitor', name = '', small = false }: NodeAvatarProps) {
  const picture = icon.startsWith('data:image/') && isNodeProfile({ name: name || 'Node', icon });
  return (
    <span className={small ? 'node-avatar small' : 'node-avatar'}>
      {picture ? <img src={icon} alt={t('{{value1}}的图标', { value1: name })} /> : <NodeIcon id={icon} size={small ? 15 : 22} />}
    </span>
  );
}
