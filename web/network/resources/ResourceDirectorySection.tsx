// The resource directory: the work directory and the tools and models each machine of the
// network registered, with a button that asks the local service to rebuild it.
import { FolderOpen, RefreshCw } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';

import { projectSummaries, resourceDirectoryNodes } from '../../records/knowledge';
import { apiRequest } from '../../shell/api';
import { t, translateServiceText } from '../../shell/messages';
import { labelSeparator } from '../../shell/punctuation';
import { localTime } from '../knowledge/local-time';
import type { ResourceDirectoryListProps } from '../../workspace/mounts/mount-props';
import '../knowledge/knowledge.css';
import { capabilityText, resourceDirectoryStatusText, workDirectoryText } from './resource-directory-status';


export function ResourceDirectorySection({ nodes, refresh, nodeName, localNodeID, projects }: ResourceDirectoryListProps) {
  const [refreshing, setRefreshing] = useState(false);
  const [error, setError] = useState('');
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const list = useMemo(() => resourceDirectoryNodes(nodes), [nodes]);
  const projectList = useMemo(() => projectSummaries(projects), [projects]);

  const update = async () => {
    if (refreshing) return;
    setRefreshing(true);
    setError('');
    try {
      await apiRequest('/resources/refresh', {});
      await refresh();
    } catch (failure) {
      if (mounted.current) setError(translateServiceText(failure instanceof Error ? failure.message : String(failure)));
    } finally {
      if (mounted.current) setRefreshing(false);
    }
  };

  return (
    <section className="network-section resource-discovery" aria-label={t('资源目录')} aria-busy={refreshing}>
      <header className="resource-directory-heading">
        <h3>
          <FolderOpen size={16} aria-hidden="true" />
          {t('资源目录')}
        </h3>
        <button type="button" className="button compact" disabled={refreshing} onClick={() => void update()}>
          <RefreshCw size={14} className={refreshing ? 'spin' : undefined} aria-hidden="true" />
          {t('更新目录')}
        </button>
      </header>
      <p className="muted">{t('各机器已登记的工作目录。本机显示完整路径，其他机器显示对端登记的目录名称。')}</p>
      {list.length === 0 ? (
        <p className="muted">{t('资源目录正在初始化，请稍后重试。')}</p>
      ) : (
        <div className="resource-directory-nodes">
          {list.map((node) => {
            const capabilities = node.head?.capabilities ?? [];
            return (
              <article key={node.nodeID}>
                <header>
                  <strong>{nodeName(node.nodeID)}</strong>
                  <span>{resourceDirectoryStatusText(node)}</span>
                </header>
                <dl>
                  <dt>{t('工作目录')}</dt>
                  <dd className="resource-directory-path">{workDirectoryText(node, localNodeID, projectList)}</dd>
                </dl>
                {node.head?.error && <p role="status">{translateServiceText(node.head.error)}</p>}
                {capabilities.length > 0 && (
                  <details>
                    <summary>
                      {t('工具与模型')} {capabilities.length}
                    </summary>
                    <ul>
                      {capabilities.map((capability) => (
                        <li key={capability.id}>
                          {capability.name} · {capabilityText(capability)}
                        </li>
                      ))}
                    </ul>
                  </details>
                )}
                {node.head?.checkedAt && (
                  <small>
                    {t('最后检查')}
                    {labelSeparator()}
                    {localTime(node.head.checkedAt)}
                  </small>
                )}
              </article>
            );
          })}
        </div>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
