// Every text this service writes into an error body, an upload's state or a task's records. The page
// translates them through its table of service messages, so the wording here is the key it looks
// up: change both together (the message check holds them to it).
export const texts = Object.freeze({
  untrustedHost: '请求来源不受信任',
  missingRequestMark: '缺少请求标记',
  notSignedIn: '未登录或登录已过期',
  desktopTokenRefused: '桌面身份校验失败',
  desktopTokenUnavailable: '桌面认证信息不可用',
  notFound: '接口不存在',
  methodNotAllowed: '不支持的请求方法',
  invalidBody: '请求格式无效',
  bodyTooLarge: '请求内容过大',
  wrongCredentials: '用户名或密码错误',
  setupDone: '工作区已经初始化',
  setupCodeWrong: '初始化码无效',
  invitationInvalid: '邀请码无效或已过期',
  usernameTaken: '用户名已被使用',
  usernameInvalid: '用户名需为 3–30 位小写字母、数字、下划线或连字符',
  passwordInvalid: '密码长度需为 12–128 位',
  nameInvalid: '显示名称需为 1–40 个字符',
  ownerOnly: '只有工作区创建者可以执行此操作',
  desktopOnly: '请在桌面端操作本机文件。',
  signInThrottled: '登录尝试过于频繁，请稍后再试',
  internalError: '服务内部错误',
  streamUnavailable: '事件流暂时不可用',
  queueChanged: '队列已变化，请刷新后重试',
  queueEntryStarted: '这项工作已经开始，无法再调整',
  queueActionInvalid: '无法对这项工作执行此操作',
  queueEntryMissing: '队列中没有这项工作',
  conversationMissing: '会话不存在，请刷新后重试',
  conversationReadOnly: '没有权限操作此会话',
  taskBusy: '任务正在执行，请先停止',
  taskNotRunnable: '任务当前状态不能执行',
  taskNotOpen: '任务已被认领',
  workflowNotStoppable: '会话当前状态不能停止',
  workflowNotResumable: '会话当前状态不能继续',
  remoteTaskMissing: '远程任务不存在，请刷新后重试',
  deviceUnknown: '目标设备未配对或不存在',
  pairingExpired: '配对码已过期，请重新发起配对',
  queueCrowded: '目标 Node 的队列任务较多，请确认后再提交',
  remoteExecutionChanged: '远程任务的执行已变化，请刷新后重试',
  requestAnswered: '这项请求已处理或不存在',
  remoteControlPending: '远程操作正在处理中，请稍后再试',
  approverOnly: '只有指定审批人可以处理此请求',
  attachmentIncomplete: '上传尚未完成，请移除此附件后重新选择。',
  uploadDescriptorInvalid: '附件信息无效。',
  uploadDescriptorChanged: '附件信息与已上传内容不一致。',
  uploadDigestMismatch: '文件摘要不一致，请重新选择原文件。',
  questionAnswered: '补充信息：{{value1}}',
  // A task's activity lines for an approval's answer, named by its permission ("bash", "edit", ...).
  approvalAllowedOnce: '{{value1}}: 仅本次允许',
  approvalRefused: '{{value1}}: 拒绝',
  // How a run ends when its approval is refused; the slot names the refused action.
  executionRefused: '已拒绝：{{value1}}。这项操作没有执行，本次运行已停止。',
  stepFailed: '步骤执行失败（模拟故障）',
  peerProcessing: '配对设备正在处理数据。',
  peerProcessed: '配对设备已处理完数据。',
});

/** A text of the table with its slots filled. */
export function fillText(text, values) {
  return text.replace(/\{\{(\w+)\}\}/g, (slot, name) => (Object.hasOwn(values, name) ? String(values[name]) : slot));
}
