import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { ModelPicker } from './ModelPicker';
import { ReasoningPicker, reasoningOptions } from './ReasoningPicker';

const models = [
  { id: 'openai/gpt-large', name: 'GPT Large · OpenAI', contextWindow: 128_000, supportsImages: true, reasoningEfforts: ['low', 'high'] },
  { id: 'openai/gpt-mini', name: 'GPT Mini · OpenAI', contextWindow: 1_048_576 },
  { id: 'anthropic/claude', name: 'Claude · Anthropic' },
];

describe('the reasoning picker', () => {
  it('shows a stored level the model does not offer as unavailable and refuses it', () => {
    const { options, invalid } = reasoningOptions(models[0], 'xhigh');
    expect(invalid).toBe(true);
    expect(options.map((option) => [option.label, option.disabled])).toEqual([
      ['自动（模型默认）', false],
      ['不可用：很高', true],
      ['低', false],
      ['高', false],
    ]);
    render(<ReasoningPicker model={models[0]} value="xhigh" onChange={vi.fn()} />);
    const trigger = screen.getByRole('button', { name: '思考等级：不可用：很高' });
    expect(trigger.className).toContain('needs-setup');
  });

  it('renders nothing for a model without levels, and chooses by keys', async () => {
    const { container } = render(<ReasoningPicker model={models[1]} value={null} onChange={vi.fn()} />);
    expect(container.innerHTML).toBe('');
    const onChange = vi.fn();
    render(<ReasoningPicker model={models[0]} value={null} onChange={onChange} />);
    screen.getByRole('button', { name: /思考等级/ }).focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(screen.getByRole('listbox', { name: '思考等级' })).toBeTruthy();
    await userEvent.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    expect(onChange).toHaveBeenCalledWith('high');
    expect(screen.queryByRole('listbox')).toBeNull();
  });
});

describe('the model picker', () => {
  const base = { models, engineReady: true, engineError: null, owner: true };

  it('opens on the current provider, walks the tree by keys and chooses', async () => {
    const onChange = vi.fn();
    render(<ModelPicker {...base} value="openai/gpt-large" onChange={onChange} />);
    screen.getByRole('button', { name: '执行模型' }).focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(screen.getAllByRole('treeitem').map((row) => row.textContent)).toEqual(['Anthropic1', 'OpenAI2', 'GPT Large128K 图片', 'GPT Mini1M']);
    await userEvent.keyboard('{ArrowDown}{Enter}');
    expect(onChange).toHaveBeenCalledWith('openai/gpt-mini');
  });

  it('searches with every word and expands what matches', async () => {
    const onChange = vi.fn();
    render(<ModelPicker {...base} value="openai/gpt-large" onChange={onChange} />);
    await userEvent.click(screen.getByRole('button', { name: '执行模型' }));
    await userEvent.type(screen.getByRole('combobox', { name: '搜索模型' }), 'anthropic claude');
    expect(screen.getAllByRole('treeitem').map((row) => row.textContent)).toEqual(['Anthropic1', 'Claude']);
    await userEvent.keyboard('{Enter}');
    expect(onChange).toHaveBeenCalledWith('anthropic/claude');
  });

  it('names what keeps a model from being used and offers its setup', async () => {
    const onSetup = vi.fn();
    render(<ModelPicker {...base} engineReady={false} value="" onChange={vi.fn()} onSetup={onSetup} />);
    await userEvent.click(screen.getByRole('button', { name: '执行模型：模型服务尚未就绪' }));
    await userEvent.click(screen.getByRole('button', { name: '连接诊断' }));
    expect(onSetup).toHaveBeenCalledWith('engine');
  });
});
