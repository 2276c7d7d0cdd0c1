// Every view but the conversation shares this shell: the navigation beside a scrolling viewport
// that holds the view's content, headed by the way back to a conversation whose draft waits for a
// model to be set up.
import type { RefObject } from 'react';

import { t } from '../../shell/messages';
import type { SettingsView } from '../view/workspace-view';
import { SettingsNavigation, type SettingsNavigationProps } from './SettingsNavigation';
import { SettingsViewContent, type SettingsViewContentProps } from './SettingsViewContent';

/** The views from which the user may return to the conversation that waits for a model. */
const MODEL_SETUP_VIEWS: ReadonlySet<SettingsView> = new Set(['models', 'execution', 'network', 'diagnostics']);

export interface SettingsShellProps {
  navigation: Omit<SettingsNavigationProps, 'view' | 'owner'>;
  content: SettingsViewContentProps;
  /** A conversation was left to set up a model. */
  modelSetupPending: boolean;
  returnFromModelSetup: () => void;
  viewportRef: RefObject<HTMLDivElement | null>;
  /** Remembers the attention view's scroll offset. */
  onViewportScroll: (offset: number) => void;
}

export function SettingsShell({ navigation, content, modelSetupPending, returnFromModelSetup, viewportRef, onViewportScroll }: SettingsShellProps) {
  const { view } = content;
  return (
    <div className="settings-shell" data-view={view}>
      <SettingsNavigation {...navigation} view={view} owner={content.data.user.owner} />
      <div
        ref={viewportRef}
        className="settings-viewport"
        onScroll={view === 'attention' ? (event) => onViewportScroll(event.currentTarget.scrollTop) : undefined}
      >
        <div className="settings-content settings-view" data-view={view}>
          {modelSetupPending && MODEL_SETUP_VIEWS.has(view) ? (
            <div className="model-setup-return">
              <span>{t('草稿已保留。完成设置后，返回会话选择模型并发送。')}</span>
              <button className="button compact" type="button" onClick={returnFromModelSetup}>
                {t('返回会话')}
              </button>
            </div>
          ) : null}
          <SettingsViewContent {...content} />
        </div>
      </div>
    </div>
  );
}
