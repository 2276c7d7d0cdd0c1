// What the rail's model entry and its popover say about each state of this device's model activity.
import type { ModelActivityState } from '../model-activity';

export const modelStateTexts: Readonly<Record<ModelActivityState, { label: string; description: string }>> = {
  loading: { label: '正在读取…', description: '正在读取本机模型活动。' },
  unavailable: { label: '暂不可用', description: '本机活动数据暂不可用，正在自动重试。' },
  partial: { label: '数据不完整', description: '部分活动数据暂不可用，可查看下方连接中已确认的数据。' },
  idle: { label: '本机空闲', description: '本机当前没有运行中的模型调用。' },
  waiting: { label: '等待输出', description: '本机正在运行，收到流式输出后显示速率。' },
  active: { label: '运行', description: '正在显示本机模型调用的活动。' },
  recent: { label: '刚刚输出', description: '本机调用已结束，保留最近3秒内的输出采样。' },
};
