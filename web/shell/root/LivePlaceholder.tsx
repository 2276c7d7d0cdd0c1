// Stands where the workspace will be: the stream's connection state and the newest task's
// messages as plain text, so that the live behaviour can be seen and tested end to end.

import { useState } from 'react';

import { AboutDialog, SidebarVersion, useDesktopVersion } from '../about';
import type { Refresh } from '../live/refresh-coalescer';
import { t, translateServiceText } from '../messages';
import type { Task } from '../../workspace/records/task';
import type { Bootstrap } from './records';

export interface LivePlaceholderProps {
  data: Bootstrap;
  refresh: Refresh;
  connected: boolean;
  connectionError: string;
}

function newestTask(tasks: Task[]): Task | undefined {
  return tasks.reduce<Task | undefined>((newest, task) => (!newest || task.createdAt > newest.createdAt ? task : newest), undefined);
}

export function LivePlaceholder({ data, connected, connectionError }: LivePlaceholderProps) {
  const version = useDesktopVersion();
  const [aboutOpen, setAboutOpen] = useState(false);
  const task = newestTask(data.tasks);

  return (
    <main className="live-placeholder">
      <header>
        <strong data-testid="live-user">{data.user.name}</strong>
        <span data-testid="live-connection" data-connected={connected}>
          {connected ? t('实时连接正常') : t('正在重连')}
        </span>
        <SidebarVersion version={version} onClick={() => setAboutOpen(true)} />
      </header>
      {connectionError && (
        <p className="error" role="alert" data-testid="live-error">
          {translateServiceText(connectionError)}
        </p>
      )}
      {task && (
        <section data-testid="live-task" data-task-id={task.id}>
          <h2>{task.title}</h2>
          <ol>
            {task.messages.map((message) => (
              <li key={message.id} data-testid="live-message" data-message-id={message.id}>
                {message.text}
              </li>
            ))}
          </ol>
        </section>
      )}
      {aboutOpen && <AboutDialog version={version} engineVersion={data.engine.version} close={() => setAboutOpen(false)} />}
    </main>
  );
}
