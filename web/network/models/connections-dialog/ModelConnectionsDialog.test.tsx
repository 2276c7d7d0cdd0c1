import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';

import type { CustomConnection } from '../model-records';
import { deferred, fakeModelService, provider, settings } from '../test-support/fake-model-service';
import { parseDialogModelLines } from './dialog-model-lines';
import { ModelConnectionsDialog } from './ModelConnectionsDialog';

// These render whole views; on a machine shared with parallel builds a render can take seconds,
// so waiting for what appears allows more than the usual second.
configure({ asyncUtilTimeout: 5_000 });

const office: CustomConnection = {
  id: 'office',
  name: '公司内网',
  baseURL: 'http://192.168.1.20:8000/v1',
  protocol: 'chat',
  models: [{ id: 'qwen3', name: 'Qwen 3' }],
  context: 32_768,
  output: 4_096,
  keyless: false,
};

function open(props: Partial<Parameters<typeof ModelConnectionsDialog>[0]> = {}) {
  const changed = vi.fn();
  render(<ModelConnectionsDialog close={vi.fn()} changed={changed} advanced={vi.fn()} {...props} />);
  return { changed };
}

const input = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;

afterEach(() => vi.restoreAllMocks());

describe('model lines of the dialog', () => {
  test('each line splits at every "|": a third part is dropped; the id stands in for a missing name', () => {
    expect(parseDialogModelLines('a | Alpha | extra\r\n\n  b  \nc|')).toEqual([
      { id: 'a', name: 'Alpha' },
      { id: 'b', name: 'b' },
      { id: 'c', name: 'c' },
    ]);
  });
});

describe('ModelConnectionsDialog', () => {
  test.each([
    ['no saved connection opens the add form', [provider('openai')], true],
    ['one saved connection opens the overview', [provider('office', { name: '公司内网', custom: office, connected: true })], false],
  ])('onboarding with %s', async (_, providers, formOpen) => {
    fakeModelService({ 'GET /model-settings': () => settings(), 'GET /model-settings/providers': () => providers });
    open({ onboarding: true });
    await screen.findByRole('heading', { name: formOpen ? '添加连接' : '当前使用' });
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('连接你的模型');
  });

  test('an edited connection saved with an empty key sends no key; "保存并使用" uses its first model', async () => {
    const service = fakeModelService({
      'GET /model-settings': () => settings(),
      'GET /model-settings/providers': () => [provider('office', { name: '公司内网', custom: office, connected: true })],
      'POST /model-settings/provider/custom': () => ({}),
      'POST /model-settings/default': () => settings({ defaultModel: 'office/qwen3' }),
    });
    const { changed } = open();
    fireEvent.click(await screen.findByRole('button', { name: /公司内网/ }));
    fireEvent.change(screen.getByRole('textbox', { name: '模型 ID' }), { target: { value: 'llama | Llama | x\nqwen3 | Qwen 3' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '保存并使用' })));
    await waitFor(() => expect(service.posts('/model-settings/default')).toEqual([{ model: 'office/llama' }]));
    const [saved] = service.posts('/model-settings/provider/custom');
    expect(saved).toEqual({ provider: { ...office, models: [{ id: 'llama', name: 'Llama' }, { id: 'qwen3', name: 'Qwen 3' }] }, shared: true });
    expect(changed.mock.calls).toEqual([[], ['office/llama']]);
    expect(await screen.findByRole('status')).toHaveProperty('textContent', '连接已保存并设为新任务的默认模型。');
  });

  test('a new connection needs a key unless keyless; a second "保存配置" while saving does nothing', async () => {
    const save = deferred();
    const service = fakeModelService({
      'GET /model-settings': () => settings(),
      'GET /model-settings/providers': () => [],
      'POST /model-settings/provider/custom': () => save.promise,
    });
    open();
    await screen.findByText('添加你的第一个连接');
    fireEvent.click(screen.getAllByRole('button', { name: '添加连接' })[0]!);
    fireEvent.change(input('配置名称'), { target: { value: '家中' } });
    fireEvent.change(input('模型服务地址'), { target: { value: 'http://10.0.0.2:8000/v1/' } });
    fireEvent.change(screen.getByRole('textbox', { name: '模型 ID' }), { target: { value: 'm1' } });
    fireEvent.click(screen.getByRole('button', { name: '保存配置' }));
    expect(screen.getByRole('alert').textContent).toBe('请填写 API Key，或选择免认证。');
    fireEvent.change(screen.getByLabelText('API Key'), { target: { value: ' sk-1 ' } });
    fireEvent.click(screen.getByRole('button', { name: '保存配置' }));
    fireEvent.click(screen.getByRole('button', { name: '保存配置' }));
    await waitFor(() => expect(service.posts('/model-settings/provider/custom')).toHaveLength(1));
    expect(service.posts('/model-settings/provider/custom')[0]).toMatchObject({ key: 'sk-1', provider: { baseURL: 'http://10.0.0.2:8000/v1' } });
    await act(async () => save.resolve({}));
  });

  test('while the service is busy only the default select works', async () => {
    fakeModelService({
      'GET /model-settings': () => settings({ busy: true, busyReason: '引擎正在执行任务' }),
      'GET /model-settings/providers': () => [provider('office', { name: '公司内网', custom: office, connected: true })],
    });
    open();
    const select = (await screen.findByRole('combobox', { name: '当前默认连接与模型' })) as HTMLSelectElement;
    expect(select.disabled).toBe(false);
    expect((screen.getByRole('button', { name: '添加连接' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(select, { target: { value: 'office/qwen3' } });
    expect((screen.getByRole('button', { name: '使用此连接' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: /公司内网/ }));
    for (const field of [input('配置名称'), input('模型服务地址'), screen.getByLabelText('API Key') as HTMLInputElement]) expect(field.disabled).toBe(true);
    expect((screen.getByRole('button', { name: '保存配置' }) as HTMLButtonElement).disabled).toBe(true);
  });

  test('a default the service no longer offers shows first as unavailable and cannot be used', async () => {
    fakeModelService({
      'GET /model-settings': () => settings({ defaultModel: 'gone/model' }),
      'GET /model-settings/providers': () => [],
    });
    open();
    const select = (await screen.findByRole('combobox', { name: '当前默认连接与模型' })) as HTMLSelectElement;
    expect(select.options[0]!.textContent).toBe('gone/model · 当前不可用');
    expect(screen.queryByRole('button', { name: '使用此连接' })).toBeNull();
    expect(within(screen.getByRole('dialog')).getByText('添加你的第一个连接')).toBeTruthy();
  });
});
