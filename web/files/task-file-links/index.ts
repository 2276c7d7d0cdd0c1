export { TaskFileLinks } from './TaskFileLinks';
export { TaskFileRecovery, recoveryPlan } from './TaskFileRecovery';
export { TaskFileRow, taskFileMenu } from './TaskFileRow';
