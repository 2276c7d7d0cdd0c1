import { act, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';

import { ModelSettingsPage } from './ModelSettingsPage';
import { fakeModelService, provider, settings } from './test-support/fake-model-service';
import type { ModelSettings } from './model-records';

// These render whole views; on a machine shared with parallel builds a render can take seconds,
// so waiting for what appears allows more than the usual second.
configure({ asyncUtilTimeout: 5_000 });

function page(owner = true) {
  const onChanged = vi.fn();
  render(<ModelSettingsPage owner={owner} engineReady onChanged={onChanged} />);
  return { onChanged };
}

function service(current: () => ModelSettings, extra: Record<string, (body: any) => unknown> = {}) {
  return fakeModelService({
    'GET /model-settings': current,
    'GET /model-settings/providers': () => [provider('deepseek')],
    'GET /model-settings/oauth': () => null,
    ...extra,
  });
}

const cardOrder = () => [...document.querySelectorAll('.model-settings-sections > section')].map((section) => section.classList[1]);

afterEach(() => vi.restoreAllMocks());

describe('ModelSettingsPage', () => {
  test('without models the provider card comes first and the default select is empty and disabled', async () => {
    service(() => settings({ models: [], defaultModel: '' }));
    page();
    const select = (await screen.findByRole('combobox', { name: '默认模型' })) as HTMLSelectElement;
    expect(cardOrder()).toEqual(['provider-settings', 'default-card', 'connection-test']);
    expect(select.disabled).toBe(true);
    expect(select.options[0]!.textContent).toBe('暂无可用模型');
  });

  test('an unavailable default shows first and cannot be saved; busy leaves the default free', async () => {
    service(() => settings({ defaultModel: 'gone/model', busy: true, busyReason: '引擎正在执行任务' }));
    page();
    const select = (await screen.findByRole('combobox', { name: '默认模型' })) as HTMLSelectElement;
    expect(cardOrder()[0]).toBe('default-card');
    expect(select.options[0]!.textContent).toBe('gone/model · 当前不可用');
    const save = screen.getByRole('button', { name: /保存默认模型/ }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(select, { target: { value: 'office/qwen3' } });
    expect(save.disabled).toBe(false);
    expect(screen.getByText(/模型凭据和连接测试暂时锁定：/).textContent).toContain('引擎正在执行任务');
  });

  test('starting a test clears the consent and keeps the section open while it runs', async () => {
    let current = settings();
    const api = service(() => current, {
      'POST /model-settings/test': (body) => {
        current = settings({ checks: { [body.model]: { status: 'testing', message: '', at: null } } });
        return current;
      },
    });
    page();
    fireEvent.click(await screen.findByRole('button', { name: '展开测试' }));
    fireEvent.click(screen.getByRole('checkbox'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /开始真实测试/ })));
    expect(api.posts('/model-settings/test')).toEqual([{ model: 'openai/gpt-5', confirmed: true }]);
    expect(await screen.findByText('正在测试')).toBeTruthy();
    expect((screen.getByRole('button', { name: '收起' }) as HTMLButtonElement).disabled).toBe(true);
    current = settings({ checks: { 'openai/gpt-5': { status: 'passed', message: '', at: null } } });
    expect(await screen.findByText('连接通过', {}, { timeout: 3000 })).toBeTruthy();
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
  });

  test('"刷新状态" reloads the settings and the provider card', async () => {
    const api = service(() => settings());
    page();
    await screen.findByRole('combobox', { name: '默认模型' });
    await waitFor(() => expect(api.gets('/model-settings/providers')).toBe(1));
    fireEvent.click(screen.getByRole('button', { name: /刷新状态/ }));
    await waitFor(() => expect(api.gets('/model-settings/providers')).toBe(2));
    expect(api.gets('/model-settings')).toBe(2);
  });

  test('a non-owner reads but changes nothing', async () => {
    service(() => settings());
    page(false);
    const select = (await screen.findByRole('combobox', { name: '默认模型' })) as HTMLSelectElement;
    expect(select.disabled).toBe(true);
    expect(screen.getByText(/只有工作区创建者可以修改凭据/)).toBeTruthy();
  });
});
