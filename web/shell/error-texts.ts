// The texts of the service's error codes. Each call looks its text up through t, so a language
// switch shows on the next call; nothing here is cached.
import { t, translateServiceText } from './messages';
import { ownValue } from './own-key';

const officeTexts: Readonly<Record<string, string>> = {
  office_destination_exists: '目标文件已存在，请换一个名称；原文件未覆盖。',
  office_too_large: '文件较大，内置预览支持最大 32 MiB。请使用系统应用打开。',
  office_invalid: '文件损坏或格式无法读取，请使用系统应用检查。',
  office_encrypted: '此文件已加密，请先在本机解密后再预览。',
  office_unsupported: '此格式暂不支持内置预览，请使用系统应用打开。',
  office_no_text: '本页没有可提取的文字，可能是扫描件。页面仍可查看，文字识别暂未提供。',
  office_busy: '正在处理其他文件，请稍后重试。',
  office_timeout: '文件解析超时，请使用系统应用打开。',
  office_unavailable: '文件暂时无法读取，请刷新后重试。',
  office_path: '文件不在可访问的项目范围内，或路径已改变。',
  office_changed: '文件已被其他程序修改。请保留你的草稿，重新读取后再保存。',
  office_edit_unavailable: '仅支持完整读取的 UTF-8 TXT、Markdown 文件编辑，最大 256 KiB。',
  office_owner_only: '只有工作区创建者可以浏览项目文件。',
  office_project_missing: '项目不存在，请重新选择。',
  office_cached_formulas: '显示文件保存时的公式结果；未重新计算公式。',
  office_columns_truncated: '仅显示前 100 列，请使用系统应用查看完整表格。',
  office_cells_truncated: '部分单元格内容较长，预览已截断。',
  office_text_truncated: '本批文字摘录已截断，请缩小读取范围核对内容。',
  office_images_omitted: '部分图片格式不支持或过大，已略过。',
  office_layout_omitted: '文档版式较大，当前显示文字摘录。',
  office_layout_approximate: '当前为阅读预览，部分版式可能与原文档不同。',
  office_page: '此页不存在。',
  office_sheet: '此工作表不存在。',
};

function ownText(table: Readonly<Record<string, string>>, code: string): string | undefined {
  return ownValue(table, code);
}

export function officeErrorText(code: string): string {
  const text = ownText(officeTexts, code);
  return text !== undefined ? t(text) : translateServiceText(code);
}

// Tried in order; the first rule with any of its words in the code wins, not the most specific.
const knowledgeRules: ReadonlyArray<readonly [readonly string[], string]> = [
  [['note_unconfirmed', 'confirmation_required'], '请先确认会话条目，再保存到项目记忆。'],
  [['note_not_active'], '条目已被替代或撤回，请刷新后重试。'],
  [['project_required'], '此会话没有关联项目，不能保存为项目记忆。'],
  [['memory_withdrawn'], '这条项目记忆已撤回，后续读取已停止。'],
  [['operation_conflict'], '上下文已变化，请刷新并核对后重试。'],
  [['revision', 'catalog_changed', 'source_changed'], '内容已更新，请重新打开并核对后再操作。运行中的任务保留原版本。'],
  [['not_shared', 'not_authorized', 'wrong_project', 'owner_only'], '此内容未向当前范围分享，或你没有操作权限。'],
  [['offline', 'unavailable', 'timeout'], '来源 Node 或 Brain 暂时不可用，无法确认最新版。请恢复连接后重试。'],
  [['unsafe'], '文件路径不受支持。请选择普通文件夹，避免链接、凭据文件或特殊路径。'],
  [['frontmatter', 'metadata', 'manifest_invalid'], 'Skill 需要包含有效的 SKILL.md，以及 name 和 description。'],
  [['too_large', 'too_deep', 'full'], '内容超过容量限制，请缩小文件夹或条目范围。'],
  [['starting'], '技能与记忆库正在初始化，请稍后重试。'],
  [['not_found'], '内容已移除，请刷新目录。'],
  [['busy'], '知识库正在处理其他请求，请稍后重试。'],
];
const knowledgeFallback = '知识库操作未完成，请检查输入并重试。';

export function knowledgeErrorText(code: string): string {
  if (!code.startsWith('knowledge_')) return '';
  const rule = knowledgeRules.find(([words]) => words.some((word) => code.includes(word)));
  return t(rule ? rule[1] : knowledgeFallback);
}

const contextChanged = '上下文已变化，请刷新并核对后重试。';
const workflowTexts: Readonly<Record<string, string>> = {
  context_state_version_conflict: contextChanged,
  context_note_conflict: contextChanged,
  context_note_not_replaceable: '条目已被替代或撤回，请刷新后重试。',
  context_note_source_changed: '摘录与来源不一致，请核对原文。',
  context_state_limit: '会话条目已达容量上限，请先撤回不再适用的条目。',
  workflow_retry_changed: '步骤状态已变化，请刷新后重试。',
  workflow_retry_unconfirmed: '暂时无法确认上次执行已停止，请检查源 Node 在线且已更新后再重试。',
  workflow_message_queue_full: '最多同时排队 50 条消息，请等待部分消息完成。',
  workflow_message_started: '这条消息已经开始执行，无法从队列移除。',
  workflow_context_failed: '暂时无法准备此前会话记录，请重试。',
  workflow_version_conflict: '任务流程已有更新，请关闭编辑窗口后重新打开，核对最新步骤再保存。',
  workflow_step_started: '此步骤已经开始，不能覆盖执行要求。请查看最新执行记录。',
  workflow_confirmation_stale: '队列确认目标已变化，请查看当前提示后重试。',
  workflow_placement_header_invalid: '尚未确定步骤应在哪台设备执行，相关新步骤未开始。请补充目标设备或重新规划。',
  workflow_placement_node_unknown: '无法确认指定的执行设备，相关新步骤未开始。请明确指定已配对的设备后重新规划。',
  workflow_placement_origin_unknown: '无法确认这条请求发自哪台设备，相关新步骤未开始。请明确指定设备后重新规划。',
  workflow_placement_conflict: '计划中的设备与任务已有的设备限制冲突，相关新步骤未开始。请核对目标设备和任务要求后重新规划。',
  invalid_plan: '返回的计划格式无效，尚未开始业务执行。请查看规划记录。',
  duplicate_step: '计划包含重复步骤，尚未开始业务执行。请查看规划记录。',
  missing_dependency: '计划引用了不存在的前置步骤，尚未开始业务执行。',
  workflow_invalid_outcome: '这次未收到有效结果。可以继续发送新消息。',
  workflow_source_not_quiescent: '尚不能确认源执行的外部工作已停止，转交已阻止。请检查源 Node 的进程与已保存文件。',
  workflow_locked_handoff: '此任务已锁定 Node，不能把执行或子步骤转交给其他设备。',
  workflow_query_limit: '资源查询已达到本步骤的次数上限，请补充更明确的资源条件。',
  workflow_stop_unconfirmed: '停止结果仍待确认，任务不会再次派发。',
  workflow_execution_unconfirmed: '执行状态仍待确认，任务不会重复派发。',
  workflow_dependency_failed: '前置步骤未完成，依赖它的步骤已阻止。',
  workflow_context_limit: '任务与材料说明过长，请缩短说明或减少附件后重新提交。',
  workflow_input_quota: '步骤材料超过 10 个或合计 1000 MiB，请调整任务范围。',
  workflow_output_not_exportable: '结果文件路径不允许导出，请查看执行记录并选择普通业务文件。',
  workflow_output_changed: '导出时源文件发生变化，尚未把它交给后续步骤。',
  dependency_cycle: '计划中的步骤存在循环依赖，尚未开始执行。',
  locked_target: '计划包含锁定 Node 之外的执行，尚未开始执行。',
};

export function workflowErrorText(code: string): string {
  if (!code) return '';
  const text = ownText(workflowTexts, code);
  return text !== undefined ? t(text) : translateServiceText(code);
}
