import { act, render, screen } from '@testing-library/react';
import { memo, useState } from 'react';
import { describe, expect, it } from 'vitest';

import type { NodeActivityState } from './mount-props';
import { WorkspaceMountsProvider } from './mounts';
import { NodeActivityScope, useWorkspaceNodeActivity } from './node-activity';

const report = (now: number): NodeActivityState => ({ snapshot: null, now, visible: true, loading: false });

describe('the activity report handed down the workspace', () => {
  it('reaches each reader with every new report, a reader mounted later included, and draws nothing else', () => {
    let setReport: (next: NodeActivityState) => void = () => undefined;
    const useNodeActivity = () => {
      const [current, set] = useState(() => report(1));
      setReport = set;
      return current;
    };
    let bystanderRenders = 0;
    const Bystander = memo(function Bystander() {
      bystanderRenders += 1;
      return null;
    });
    const Reader = ({ label }: { label: string }) => <p>{`${label} ${useWorkspaceNodeActivity().now}`}</p>;
    const Tree = ({ late }: { late: boolean }) => (
      <WorkspaceMountsProvider value={{ useNodeActivity }}>
        <NodeActivityScope identity="drafts" enabled>
          <Bystander />
          <Reader label="rail" />
          {late ? <Reader label="inspector" /> : null}
        </NodeActivityScope>
      </WorkspaceMountsProvider>
    );
    const { rerender } = render(<Tree late={false} />);
    expect(screen.getByText('rail 1')).toBeTruthy();

    act(() => setReport(report(2)));
    act(() => setReport(report(3)));
    expect(screen.getByText('rail 3')).toBeTruthy();

    rerender(<Tree late />);
    expect(screen.getByText('inspector 3')).toBeTruthy();
    act(() => setReport(report(4)));
    expect(screen.getByText('rail 4')).toBeTruthy();
    expect(screen.getByText('inspector 4')).toBeTruthy();
    expect(bystanderRenders).toBe(1);
  });

  it('gives a reader outside any scope the empty report', () => {
    const Reader = () => <p>{`visible ${String(useWorkspaceNodeActivity().visible)}`}</p>;
    render(<Reader />);
    expect(screen.getByText('visible false')).toBeTruthy();
  });
});
