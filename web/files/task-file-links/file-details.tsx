// The lines under a listed task file: its transfer state, its deliveries, its error and its source.
import { formatFileSize } from '../../records/file-size';
import type { TaskFile } from '../../records/task-files';
import { t, translateServiceText } from '../../shell/messages';
import { FileName } from '../../shell/file-name';

const percent = (part: number, whole: number) => Math.max(1, Math.round((whole > 0 ? part / whole : 0) * 100));

export function fileStateText(file: TaskFile): string | null {
  if (file.state === 'complete') return null;
  if (file.state === 'remote') return t('保留在远端');
  if (file.state === 'failed') return t('接收失败');
  return t('接收 {{value1}}%', { value1: percent(file.receivedBytes ?? 0, file.bytes) });
}

export function deliveryTexts(file: TaskFile): string[] {
  return (file.deliveries ?? [])
    .filter((delivery) => delivery.state !== 'complete')
    .map((delivery) => {
      const state =
        delivery.state === 'failed'
          ? t('传输失败')
          : delivery.state === 'sending'
            ? t('发送 {{value1}}%', { value1: percent(delivery.bytes, file.bytes) })
            : t('等待传输');
      return delivery.error ? `${state} (${translateServiceText(delivery.error)})` : state;
    });
}

export function FileDetails({ file, nodeName, saved }: { file: TaskFile; nodeName: (id: string) => string; saved?: string }) {
  const state = fileStateText(file);
  return (
    <>
      {state ? <small className="task-file-state">{state}</small> : null}
      {deliveryTexts(file).map((text, index) => (
        <small key={index} className="task-file-delivery">
          {text}
        </small>
      ))}
      {file.error ? <small className="file-error">{translateServiceText(file.error)}</small> : null}
      {saved ? (
        <small className="file-saved-note" title={saved}>
          {t('文件已保存')}
        </small>
      ) : null}
      {file.sourceNodeID ? (
        <small className="task-file-source">
          {`${nodeName(file.sourceNodeID)} · `}
          <FileName name={file.sourcePath || file.name} />
          {` · ${formatFileSize(file.bytes)}`}
        </small>
      ) : null}
    </>
  );
}
