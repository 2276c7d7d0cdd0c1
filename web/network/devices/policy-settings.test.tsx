import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { ExecutionPolicy } from '../../records/bootstrap';
import { stubApi } from '../test-support/fake-api';
import { ConcurrencySettings } from './ConcurrencySettings';
import { ExecutionPolicySettings } from './ExecutionPolicySettings';

const policy = (overrides: Partial<ExecutionPolicy> = {}): ExecutionPolicy => ({
  enabled: true, approvalMode: 'ask', projectID: 'p1', model: 'openai/gpt', reasoningEffort: 'high', maxConcurrent: 3,
  updatedAt: '2026-01-01T00:00:00.000Z', ...overrides,
});
const projects = [{ id: 'p1', name: 'Alpha' }, { id: 'p2', name: 'Beta' }];
const models = [{ id: 'openai/gpt', name: 'GPT', reasoningEfforts: ['low', 'high'] }, { id: 'local/llama', name: 'Llama', reasoningEfforts: ['low'] }];

afterEach(() => vi.unstubAllGlobals());

const submitButton = () => screen.getByRole('button', { name: '保存执行设置' }) as HTMLButtonElement;

describe('ExecutionPolicySettings', () => {
  it('blocks saving while the saved project was removed, until another is chosen', () => {
    const save = vi.fn();
    render(<ExecutionPolicySettings policy={policy({ projectID: 'gone' })} projects={projects} models={models} actions={{ busy: false, saveExecutionPolicy: save }} />);
    const select = screen.getByLabelText('本机项目') as HTMLSelectElement;
    expect(select.selectedOptions[0]!.textContent).toBe('已保存的项目暂不可用');
    expect(screen.getByText('请重新选择可用的工作目录后保存。')).toBeTruthy();
    expect(submitButton().disabled).toBe(true);
    fireEvent.change(select, { target: { value: 'p2' } });
    expect(submitButton().disabled).toBe(false);
    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.submit(submitButton().form!);
    expect(save).toHaveBeenCalledWith({ enabled: true, approvalMode: 'ask', projectID: 'p2', model: 'openai/gpt', reasoningEffort: 'high' });
  });

  it('shows an unlisted model with its id and blocks saving', () => {
    render(<ExecutionPolicySettings policy={policy({ model: 'old/m' })} projects={projects} models={models} actions={{ busy: false, saveExecutionPolicy: vi.fn() }} />);
    expect((screen.getByLabelText('执行模型') as HTMLSelectElement).selectedOptions[0]!.textContent).toBe('已保存的模型暂不可用 · old/m');
    expect(submitButton().disabled).toBe(true);
  });

  it('offers only a hint without projects', () => {
    render(<ExecutionPolicySettings policy={policy({ projectID: null })} projects={[]} models={models} actions={{ busy: false, saveExecutionPolicy: vi.fn() }} />);
    const options = [...(screen.getByLabelText('本机项目') as HTMLSelectElement).options].map((option) => option.textContent);
    expect(options).toEqual(['请先添加本地项目']);
    expect(submitButton().disabled).toBe(true);
  });

  it('clears the reasoning level when the model changes, and switches off without the checkbox', () => {
    const save = vi.fn();
    render(<ExecutionPolicySettings policy={policy()} projects={projects} models={models} actions={{ busy: false, saveExecutionPolicy: save }} />);
    expect(screen.getByRole('button', { name: '思考等级：高' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('执行模型'), { target: { value: 'local/llama' } });
    expect(screen.getByRole('button', { name: '思考等级：自动（模型默认）' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('AI 审批模式', { exact: false }), { target: { value: 'full' } });
    expect(screen.getByText('审批模式尚未保存，请点击下方按钮保存后生效。')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '关闭执行能力' }));
    expect(save).toHaveBeenCalledWith({ enabled: false, approvalMode: 'ask', projectID: null, model: null });
  });
});

describe('ConcurrencySettings', () => {
  it('shows the value the service answered, not the one sent', async () => {
    const api = stubApi(() => ({ body: { maxConcurrent: 8 } }));
    const onChanged = vi.fn();
    render(<ConcurrencySettings policy={{ maxConcurrent: 3 }} onChanged={onChanged} />);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '10' } });
    expect(screen.getByText('尚未保存')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '保存并发设置' }));
    expect(await screen.findByText('并发设置已保存')).toBeTruthy();
    expect(api.sent[0]).toEqual({ method: 'POST', path: '/network/execution-concurrency', body: { maxConcurrent: 10 } });
    expect(screen.getByText('最多 8 项')).toBeTruthy();
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('8');
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it('keeps an unsaved choice when a reloaded snapshot brings a new limit', () => {
    const { rerender } = render(<ConcurrencySettings policy={{ maxConcurrent: 3 }} onChanged={vi.fn()} />);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '5' } });
    rerender(<ConcurrencySettings policy={{ maxConcurrent: 4 }} onChanged={vi.fn()} />);
    expect(screen.getByText('最多 4 项')).toBeTruthy();
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('5');
  });

  it('follows a new limit when nothing was chosen, and choosing the saved value again disables saving', () => {
    const { rerender } = render(<ConcurrencySettings policy={{ maxConcurrent: 3 }} onChanged={vi.fn()} />);
    rerender(<ConcurrencySettings policy={{ maxConcurrent: 6 }} onChanged={vi.fn()} />);
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('6');
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '2' } });
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '6' } });
    expect((screen.getByRole('button', { name: '保存并发设置' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText('尚未保存')).toBeNull();
  });

  it('keeps the choice and shows the failure', async () => {
    stubApi(() => ({ status: 500, body: { error: '内部错误' } }));
    render(<ConcurrencySettings policy={{ maxConcurrent: 3 }} onChanged={vi.fn()} />);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '2' } });
    fireEvent.click(screen.getByRole('button', { name: '保存并发设置' }));
    await waitFor(() => expect(screen.getByRole('alert')).toBeTruthy());
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('2');
  });
});
