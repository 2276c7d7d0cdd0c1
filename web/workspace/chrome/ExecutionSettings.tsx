// The owner's local execution settings: how this computer takes tasks, how many run at once, and
// the folders it may work in. Each part is a page of the devices subsystem.
import { FolderPlus } from 'lucide-react';

import { t } from '../../shell/messages';
import type { Bootstrap } from '../../records/bootstrap';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { NodeNameOf } from '../mounts/mount-props';

export interface ExecutionSettingsProps {
  data: Bootstrap;
  busy: boolean;
  refresh: () => Promise<unknown>;
  nodeName: NodeNameOf;
  saveExecutionPolicy: (policy: Record<string, unknown>) => Promise<boolean>;
  /** Absent while no page provides the folder dialog. */
  addFolder: (() => void) | undefined;
}

export function ExecutionSettings({ data, busy, refresh, nodeName, saveExecutionPolicy, addFolder }: ExecutionSettingsProps) {
  const { ExecutionPolicySettings, ConcurrencySettings, ResourceDirectoryList } = useWorkspaceMounts();
  const policy = data.executionPolicy;
  const changed = () => void refresh().catch(() => undefined);
  return (
    <div className="execution-settings">
      <header className="settings-section-head">
        <h2>{t('执行与文件夹')}</h2>
        <p>{t('设置这台电脑如何接收任务，以及可使用的模型和工作目录。')}</p>
      </header>
      <section className="settings-card" aria-label={t('本机执行能力')}>
        <h3>{t('本机执行能力')}</h3>
        {ExecutionPolicySettings ? (
          <ExecutionPolicySettings
            key={policy.updatedAt}
            policy={policy}
            projects={data.projects}
            models={data.engine.models}
            actions={{ busy, saveExecutionPolicy }}
          />
        ) : null}
      </section>
      <section className="settings-card" aria-label={t('同时执行的任务')}>
        <h3>{t('同时执行的任务')}</h3>
        {ConcurrencySettings ? <ConcurrencySettings policy={policy} onChanged={changed} /> : null}
      </section>
      <section className="settings-card" aria-label={t('工作文件夹')}>
        <div className="settings-card-head">
          <h3>{t('工作文件夹')}</h3>
          {addFolder ? (
            <button className="button compact" type="button" onClick={addFolder} disabled={busy}>
              <FolderPlus size={14} aria-hidden /> {t('添加执行文件夹')}
            </button>
          ) : null}
        </div>
        {ResourceDirectoryList ? (
          <ResourceDirectoryList
            nodes={data.resourceDirectory ?? []}
            refresh={refresh}
            nodeName={nodeName}
            localNodeID={data.network.local?.id}
            projects={data.projects}
          />
        ) : null}
      </section>
    </div>
  );
}
